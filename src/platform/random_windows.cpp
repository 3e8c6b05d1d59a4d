/*
 * Fills n bytes in a single BCryptGenRandom call on the system-preferred generator. Any nonzero
 * status becomes an error naming no detail.
 */
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include "platform/random.h"

namespace platform {

base::Result<std::string> RandomBytes(size_t n) {
  std::string out(n, '\0');
  NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(n),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status != 0) return base::NewError("the system's random source failed");
  return out;
}

}  // namespace platform
