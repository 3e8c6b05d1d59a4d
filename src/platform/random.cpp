/*
 * Fills n bytes from the system's random source: one BCryptGenRandom call on Windows, and a
 * getrandom loop elsewhere.
 */
#include "platform/random.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <bcrypt.h>
#include <windows.h>
#else
#include <sys/random.h>
#endif

namespace platform {

base::Result<std::string> RandomBytes(size_t n) {
  std::string out(n, '\0');
#if defined(_WIN32)
  NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(n),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (status != 0) return base::NewError("the system's random source failed");
#else
  size_t got = 0;
  // getrandom may return fewer bytes than asked, so each pass continues from got. A call a signal
  // interrupts is retried, and with n zero the loop never runs.
  while (got < n) {
    ssize_t r = getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return base::NewError(std::string("getrandom: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(r);
  }
#endif
  return out;
}

}  // namespace platform
