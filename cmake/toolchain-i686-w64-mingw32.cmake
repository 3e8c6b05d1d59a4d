# Cross build of the 32-bit Windows console executable with mingw-w64 (the
# posix thread model, for std::thread and std::mutex). Used by
# its presets (CMakePresets.json) and scripts/windows-deps.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SV_TRIPLET i686-w64-mingw32)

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

# ctest lists and runs the Windows test programs under Wine, through a
# wrapper that picks the Wine of this architecture and its prefix and gives
# the programs a terminal (scripts/wine-run).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run i686)
