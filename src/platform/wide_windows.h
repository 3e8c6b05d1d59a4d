// Text conversions and error numbers shared by the Windows sources of the
// platform layer: the rest of the program speaks UTF-8, Windows UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::wstring Widen(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view text);
// The C library's error number closest to a Windows error code, so that
// FileError and its tests (IsPermissionError, IsNotExist, IsExist) read the
// same on both systems.
int ErrnoFromWindows(DWORD code);

}  // namespace platform
