// Who owns what this program makes. A run as root with a user's
// configuration home (sudo keeps HOME) must not leave directories, settings
// or lock files there that the user's own runs cannot open: what is made in
// a directory of another user is handed to that user.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

// Gives the file or directory open as fd to the owner and group of the
// directory dir it was made in, when that directory belongs to another user
// than the one this process acts as. Only a privileged process can give a
// file away; for any other the attempt fails and changes nothing.
void HandToDirectoryOwner(int fd, const struct stat& dir);
void HandToDirectoryOwner(int fd, const std::string& dir);
// The same for the entry name in the directory open as dirfd.
void HandToDirectoryOwnerAt(int dirfd, const char* name);

}  // namespace platform
