# Dependencies of the Windows build (mingw-w64 cross build): the libraries
# scripts/windows-deps built from Debian's sources (the HTTP stack, libcurl
# over OpenSSL, among them), zlib from the mingw-w64 package, the
# header-only libraries from the Debian headers. Defines the same names the
# Linux build gets from find_package and pkg-config.
# The recipe is asked at every configure, like the static Linux one's: a
# cached path would go on naming what an older recipe built. (Build trees
# of older recipes cached their "<triplet>/deps.cmake" here.)
set(SV_WINDOWS_DEPS_FILE "" CACHE FILEPATH "deps.cmake of scripts/windows-deps (default: the one it prints)")
if(NOT SV_WINDOWS_DEPS_FILE OR SV_WINDOWS_DEPS_FILE MATCHES "/deps\\.cmake$")
  sv_dependency_file(_sv_deps windows ${SV_TRIPLET})
  set(SV_WINDOWS_DEPS_FILE ${_sv_deps})
endif()
include(${SV_WINDOWS_DEPS_FILE})
list(APPEND CMAKE_FIND_ROOT_PATH ${SV_WINDOWS_RE2} ${SV_WINDOWS_UTF8PROC} ${SV_WINDOWS_GTEST})

# Every program is linked whole: Windows ships none of the C++ runtime, the
# thread library or the GCC support library.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 7 is the oldest system the console and proxy look-up calls must
# run on.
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
# The HTTP stack, libcurl before OpenSSL's archives, and what they call of
# the system: Winsock, the certificate store (crypt32) and the random
# source (bcrypt). OpenSSL's own target for the tests' TLS servers.
add_library(sv_windows_openssl INTERFACE)
target_include_directories(sv_windows_openssl INTERFACE ${SV_WINDOWS_OPENSSL}/include)
target_link_libraries(sv_windows_openssl INTERFACE ${SV_WINDOWS_OPENSSL}/lib/libssl.a
                                                   ${SV_WINDOWS_OPENSSL}/lib/libcrypto.a ws2_32 crypt32 bcrypt user32)
add_library(sv_windows_curl INTERFACE)
target_include_directories(sv_windows_curl INTERFACE ${SV_WINDOWS_CURL}/include)
target_compile_definitions(sv_windows_curl INTERFACE CURL_STATICLIB)
target_link_libraries(sv_windows_curl INTERFACE ${SV_WINDOWS_CURL}/lib/libcurl.a sv_windows_openssl ZLIB::ZLIB)
# The system libraries the platform layer calls (WinHTTP for the system's
# proxy settings only).
set(SV_SYSTEM_LIBS winhttp crypt32 bcrypt advapi32 shell32)

# Sources written for one kind of system: name_posix.cpp and name_windows.cpp.
set(SV_OS_SOURCE_EXCLUDE "_posix\\.cpp$")
