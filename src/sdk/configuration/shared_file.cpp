/*
 * Clamps lock waits and takes the lock through which runs of this program take turns at a shared
 * file, tracing each lock that is skipped or not had in time. Take checks the lock path for
 * foreign links, makes its directory, then waits at most the bounded time. A time-out is
 * remembered in the Turns object, so its later turns return kTimedOut at once without waiting
 * again.
 */
#include "sdk/configuration/shared_file.h"

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "sdk/trace/trace.h"

namespace sharedfile {

std::chrono::milliseconds BoundedWait(std::chrono::milliseconds wait) {
  // Zero, negative and too-long waits all become the longest: 0 ms or 200000 ms gives 120000 ms,
  // while 3000 ms stays 3000 ms.
  if (wait.count() <= 0 || wait > kLongestLockWait) return kLongestLockWait;
  return wait;
}

void TraceWait(const std::string& what) {
  if (!trace::TraceLogger().Discards()) trace::TraceLogger().Println(what);
}

Turns::Got Turns::Take(platform::FileLock& held, std::chrono::milliseconds wait) {
  const std::string& path = policy_.lockPath;
  if (path.empty()) return Got::kWithout;
  if (timedOut_) {
    TraceWait(fmt::format("lock {} skipped: another run held it past the wait earlier in this run", path));
    return Got::kTimedOut;
  }
  base::Err err = platform::CheckNoForeignLinks(policy_.home, path);
  if (!err) err = platform::MakeDirs(platform::ParentPath(path), policy_.home);
  if (!err) {
    wait = BoundedWait(wait);
    base::Result<platform::FileLock> l =
        platform::FileLock::Acquire(path, wait, policy_.waiter, policy_.home);
    if (l.ok()) {
      held = std::move(l.value());
      return Got::kTaken;
    }
    if (platform::IsTimedOut(l.error())) {
      timedOut_ = true;
      TraceWait(fmt::format("lock {} not had within {} ms: another run holds it", path, wait.count()));
      return Got::kTimedOut;
    }
    err = l.error();
  }
  // Any failure other than a time-out ends here as kWithout, so the caller goes on without
  // turn-taking.
  TraceWait(fmt::format("lock {} skipped: {}", path, err.Message()));
  return Got::kWithout;
}

}  // namespace sharedfile
