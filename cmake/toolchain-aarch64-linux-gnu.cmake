# Cross build for 64-bit ARM Linux with Debian's cross compiler against the
# arm64 builds of Debian's development packages (multiarch, below
# /usr/lib/aarch64-linux-gnu). Used by scripts/build-arm64; the static
# executable's HTTP stack comes from `scripts/linux-deps aarch64-linux-gnu`.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SV_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${SV_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SV_TRIPLET}-g++)
# The C library (its archives and start files) of Debian's libc6-dev:arm64,
# which gets the distribution's security updates and is the one the bill of
# materials names, rather than the cross compiler's own copy.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-B/usr/lib/${SV_TRIPLET}/")

# pkg-config reads the arm64 packages' files only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${SV_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_LIBRARY_ARCHITECTURE ${SV_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Test discovery and other build-time runs of arm64 programs go through
# QEMU's user-mode emulator (the tests' own runs of the product go through
# the kernel's binfmt_misc handler: scripts/arm64-binfmt).
find_program(SV_QEMU_AARCH64 qemu-aarch64-static)
if(SV_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SV_QEMU_AARCH64})
endif()
