/*
 * Builds a protected access list with a single entry for the process's user. The user's SID is
 * read from the process token into user_, the list and descriptor are built in the object's own
 * buffers, and ok_ is set only after every step succeeds, so any failure leaves Attributes() null.
 */
#include "platform/owner_only_windows.h"

namespace platform {

OwnerOnly::OwnerOnly(bool directory) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  DWORD size = 0;
  // The first call only reports the size needed; a size above 4096 bytes is not used.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0 || size > 4096) {
    CloseHandle(token);
    return;
  }
  user_.resize(size);
  BOOL got = GetTokenInformation(token, TokenUser, user_.data(), size, &size);
  CloseHandle(token);
  if (!got) return;
  PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
  if (!IsValidSid(sid)) return;

  // ACCESS_ALLOWED_ACE already counts one DWORD where the SID begins, so the SID's length takes
  // its place.
  DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid) - sizeof(DWORD);
  acl_.resize(aclSize);
  ACL* acl = reinterpret_cast<ACL*>(acl_.data());
  DWORD inherit = directory ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, GENERIC_ALL, sid) ||
      !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  ok_ = true;
}

}  // namespace platform
