/*
 * The shared wait loop for both FileLock::Acquire halves; only the single try differs per system.
 */
#include "platform/lock.h"

#include <algorithm>
#include <cerrno>

namespace platform {

bool WaitForLock(std::chrono::milliseconds wait,
                 const std::function<LockTry(bool block, int& errnum)>& tryLock, int& errnum,
                 const base::Waiter& waiter) {
  // A zero or negative wait is unbounded: one blocking try, whose result is returned as it is.
  const bool bounded = wait.count() > 0;
  const auto deadline = waiter.Now() + wait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    errnum = 0;
    LockTry got = tryLock(!bounded, errnum);
    if (got == LockTry::kTaken) return true;
    if (got == LockTry::kFailed || !bounded) return false;
    auto left = deadline - waiter.Now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      errnum = ETIMEDOUT;
      return false;
    }
    waiter.Sleep(std::min<std::chrono::steady_clock::duration>(pause, left));
    // Pauses run 1, 2, 4, 8, 16, 32 ms, then stay at 50 ms, each cut to the time left before the
    // deadline.
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace platform
