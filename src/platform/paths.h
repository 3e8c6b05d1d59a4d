// Paths are UTF-8 text everywhere in this program. std::filesystem reads a
// plain string in the system's narrow encoding, which on Windows is the ANSI
// code page rather than UTF-8, so a home directory such as "C:\Users\José"
// would come back garbled; these go through its UTF-8 interface instead.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The directory and the name joined with the system's separator.
std::string JoinPath(std::string_view dir, std::string_view name);

// The directory a path names its last component in: "." for a bare name,
// the root itself for a name in the root ("/name", "C:\\name").
std::string ParentPath(std::string_view path);

// The last component of a path; empty when the path ends in a separator.
std::string BaseName(std::string_view path);

}  // namespace platform
