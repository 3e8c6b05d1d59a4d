// How the file operations reach a file below a configuration home whose
// owner this process does not act as (files.h, MakeDirs): the directory is
// walked to once, and everything after is done relative to its descriptor.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <string>

#include "base/error.h"

namespace platform {

// The directory of a file and the file's name in it. For a run in another
// user's home the directory is open as a descriptor and every name is
// relative to it; otherwise (nothing to guard) names are whole paths, used
// as any other program would.
struct Reached {
  Reached() = default;
  Reached(const Reached&) = delete;
  Reached& operator=(const Reached&) = delete;
  ~Reached();

  // The name of an entry of the directory as the *at calls take it with dir.
  std::string Entry(const std::string& entry) const { return guarded ? entry : parent + "/" + entry; }
  // The directory itself, the same way.
  std::string Dir() const { return guarded ? "." : parent; }

  int dir = AT_FDCWD;
  std::string parent;
  std::string name;
  // Reached for a run in another user's home: what is read or written in
  // place must belong to owner.
  bool guarded = false;
  uid_t owner = 0;
};

// Opens the directory of path into out (making missing directories, 0700
// and handed to their directory's owner, when make is set). With a home
// this process does not own the directory of a path below it is reached as
// MakeDirs describes; that of the end of a link kept there (linkEnd) is
// opened as the system resolves it and must belong to the owner. Otherwise
// nothing is opened here and names are whole paths.
base::Err ReachFile(const std::string& home, const std::string& path, bool make, Reached& out,
                    bool linkEnd = false);

}  // namespace platform
