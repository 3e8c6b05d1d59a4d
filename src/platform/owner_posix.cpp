/*
 * Hands what this process makes to the owner of the directory it was made in.
 */
#include "platform/owner_posix.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void HandToDirectoryOwner(int fd, const struct stat& dir) {
  // Nothing to do when the process already owns the directory; a failed fchown is ignored.
  if (dir.st_uid == ::geteuid()) return;
  int rc = ::fchown(fd, dir.st_uid, dir.st_gid);
  (void)rc;
}

void HandToDirectoryOwner(int fd, const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) HandToDirectoryOwner(fd, st);
}

void HandToDirectoryOwnerAt(int dirfd, const char* name) {
  struct stat st;
  if (::fstat(dirfd, &st) != 0 || st.st_uid == ::geteuid()) return;
  // AT_SYMLINK_NOFOLLOW changes the owner of a link itself, never its target.
  int rc = ::fchownat(dirfd, name, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW);
  (void)rc;
}

}  // namespace platform
