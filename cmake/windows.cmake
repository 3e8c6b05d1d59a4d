# Dependencies of the Windows build (mingw-w64 cross build): the libraries
# scripts/windows-deps built from Debian's sources, zlib from the mingw-w64
# package, the header-only libraries from the Debian headers. Defines the
# same names the Linux build gets from find_package and pkg-config.
set(SV_WINDOWS_DEPS_FILE "" CACHE FILEPATH "deps.cmake of scripts/windows-deps (default: the triplet's in the cache)")
if(NOT SV_WINDOWS_DEPS_FILE)
  sv_dependency_file(_sv_deps windows ${SV_TRIPLET})
  set(SV_WINDOWS_DEPS_FILE ${_sv_deps} CACHE FILEPATH "deps.cmake of scripts/windows-deps" FORCE)
endif()
include(${SV_WINDOWS_DEPS_FILE})
list(APPEND CMAKE_FIND_ROOT_PATH ${SV_WINDOWS_RE2} ${SV_WINDOWS_UTF8PROC} ${SV_WINDOWS_GTEST})

# Every program is linked whole: Windows ships none of the C++ runtime, the
# thread library or the GCC support library.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 7 is the oldest system the console and WinHTTP calls must run on.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

find_package(Threads REQUIRED)
# The archive, not the import library of zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
                                                              ${SV_WINDOWS_JSON}/include)
# fmt's compiled half is built into sv_core (src/base/fmt_library.cpp).
add_library(sv_fmt INTERFACE)
target_include_directories(sv_fmt INTERFACE ${SV_WINDOWS_FMT}/include)

add_library(sv_windows_re2 STATIC IMPORTED)
set_target_properties(sv_windows_re2 PROPERTIES IMPORTED_LOCATION ${SV_WINDOWS_RE2}/lib/libre2.a
                                                INTERFACE_INCLUDE_DIRECTORIES ${SV_WINDOWS_RE2}/include)
add_library(sv_windows_utf8proc STATIC IMPORTED)
# The static library: without this the header declares its functions as
# imported from a DLL.
set_target_properties(sv_windows_utf8proc PROPERTIES IMPORTED_LOCATION ${SV_WINDOWS_UTF8PROC}/lib/libutf8proc.a
                                                     INTERFACE_INCLUDE_DIRECTORIES ${SV_WINDOWS_UTF8PROC}/include
                                                     INTERFACE_COMPILE_DEFINITIONS UTF8PROC_STATIC)
set(SV_RE2_LIB sv_windows_re2)
set(SV_UTF8PROC_LIB sv_windows_utf8proc)
set(SV_ZLIB_LIB ZLIB::ZLIB)
# The system libraries the platform layer and the transport call.
set(SV_SYSTEM_LIBS winhttp crypt32 bcrypt advapi32 shell32)

# Sources written for one kind of system: name_posix.cpp and name_windows.cpp.
set(SV_OS_SOURCE_EXCLUDE "(_posix|/curl_transport)\\.cpp$")
