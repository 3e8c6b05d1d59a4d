// Console queries that differ between operating systems.
#pragma once

namespace platform {

// Whether standard output is an interactive console (a terminal on POSIX,
// a console whose mode can be queried on Windows).
bool StdoutIsConsole();
// Whether the console shows characters of ambiguous East Asian width in two
// columns: on Windows when its output code page is an East Asian one; never
// elsewhere.
bool EastAsianAmbiguousIsWide();

}  // namespace platform
