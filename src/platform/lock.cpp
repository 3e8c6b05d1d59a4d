#include "platform/lock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace platform {

bool WaitForLock(std::chrono::milliseconds wait,
                 const std::function<LockTry(bool block, int& errnum)>& tryLock, int& errnum) {
  const bool bounded = wait.count() > 0;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    errnum = 0;
    LockTry got = tryLock(!bounded, errnum);
    if (got == LockTry::kTaken) return true;
    if (got == LockTry::kFailed || !bounded) return false;
    auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      errnum = ETIMEDOUT;
      return false;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, left));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace platform
