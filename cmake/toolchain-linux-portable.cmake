# The portable Linux executable: this machine's g++ 12 and C++ runtime,
# linked against the C library of Debian 11 (glibc 2.31) from the sysroot
# that scripts/portable-sysroot makes, so the result starts on glibc 2.31
# and later. GCC 12's static runtime calls a few functions that glibc 2.31
# lacks; the build adds them (SV_PORTABLE, tools/portable/). Used by
# scripts/build-portable; tests/portable/ checks the result.
if(NOT SV_PORTABLE_SYSROOT)
  set(SV_PORTABLE_SYSROOT "$ENV{SV_PORTABLE_SYSROOT}")
endif()
if(NOT EXISTS "${SV_PORTABLE_SYSROOT}/.complete")
  message(FATAL_ERROR "SV_PORTABLE_SYSROOT does not name a finished sysroot: build with scripts/build-portable")
endif()
# Kept for the test compilations CMake makes while configuring.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SV_PORTABLE_SYSROOT)
set(SV_PORTABLE ON CACHE BOOL "the portable Linux executable" FORCE)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_SYSROOT ${SV_PORTABLE_SYSROOT})

# The paths of this checkout, of the build and of the sysroot are mapped to
# fixed names, so that no build path reaches the executable.
set(CMAKE_CXX_FLAGS_INIT
    "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build -ffile-prefix-map=${SV_PORTABLE_SYSROOT}=/sysroot")
# Debian's g++ searches its own multiarch directory (/usr/lib/x86_64-linux-gnu,
# this machine's C library) before the sysroot's; the start files (-B) and
# library directories (-L) named here come first. The C++ runtime is still
# found in g++'s own directory. The executable is stripped here, so that the
# one the tests run is byte for byte the one a release ships.
set(_sv_lib ${SV_PORTABLE_SYSROOT}/usr/lib/x86_64-linux-gnu)
set(_sv_link "-B${_sv_lib}/ -L${_sv_lib} -L${SV_PORTABLE_SYSROOT}/lib/x86_64-linux-gnu -static-libstdc++ -static-libgcc -pthread -s")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_sv_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_sv_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_sv_link}")

# Libraries, headers and packages from the sysroot only; programs from here.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${SV_PORTABLE_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${_sv_lib}/pkgconfig:${SV_PORTABLE_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
