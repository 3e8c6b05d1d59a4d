// Security attributes that grant the current user, and nobody else, full
// access: the Windows form of permission 0600 for files and 0700 for
// directories. The access list is protected, so nothing is inherited from
// the parent directory.
#pragma once

#include <windows.h>

#include <vector>

namespace platform {

class OwnerOnly {
 public:
  // For a directory, the entry is also inherited by what is made inside.
  explicit OwnerOnly(bool directory);
  // The attributes point into the object itself.
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  // Null when the user's identity cannot be read: the system's default then
  // applies.
  SECURITY_ATTRIBUTES* Attributes() { return ok_ ? &attributes_ : nullptr; }

 private:
  bool ok_ = false;
  std::vector<unsigned char> user_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace platform
