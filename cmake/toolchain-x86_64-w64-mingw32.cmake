# Cross build of the 64-bit Windows console executable with mingw-w64 (the
# posix thread model, for std::thread and std::mutex). Used by
# scripts/build-windows and scripts/windows-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(SV_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${SV_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SV_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SV_TRIPLET}-windres)

# Libraries and headers come only from the cross root (and the prefixes the
# build adds); programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${SV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and other build-time runs of Windows programs go through Wine.
find_program(SV_WINE wine)
if(SV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SV_WINE})
endif()
