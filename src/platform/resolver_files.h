// The files a name lookup reads on its own: the C library's resolver on
// POSIX (or the resolver linked into the static executable, which reads
// the same files), none on Windows, whose resolver is a system service.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The fixed paths; the file HOSTALIASES names comes on top.
std::vector<std::string> ResolverFiles();

}  // namespace platform
