// An advisory lock between processes of this program, held on a lock file
// for as long as the handle lives. Programs that do not take it are not
// stopped by it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/error.h"
#include "base/waiter.h"

namespace platform {

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  // Waits for the exclusive lock on the file, creating it (0600) when
  // missing. The file's content is never used, and a link there is never
  // followed. A lock file this user may read but not write (one another
  // user made) is locked all the same. Opening never waits: a lock that
  // is not a regular file (a pipe, say) is an error, as one that cannot be
  // opened is. A wait other than zero bounds the wait: when another process
  // still holds the lock after it, the error is one IsTimedOut (files.h)
  // recognises. The waiter's clock and pause pace a bounded wait.
  static base::Result<FileLock> Acquire(const std::string& path, std::chrono::milliseconds wait = {},
                                        const base::Waiter& waiter = base::Waiter::System(),
                                        const std::string& home = {});

  bool Held() const { return fd_ >= 0; }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// For the system-specific halves of FileLock::Acquire: how one try at the
// lock went.
enum class LockTry { kTaken, kHeldElsewhere, kFailed };

// Takes a lock through tryLock, the system's one try: told to block, it
// waits for as long as another process holds the lock; otherwise it gives up
// at once with kHeldElsewhere. A wait of zero is one blocking try. A bounded
// wait cannot be handed to the system, so it tries again and again, at first
// often (the holder is usually quick), then every 50 ms, until the wait is
// over. False when the lock was not taken, with the error number in errnum
// (ETIMEDOUT after a bounded wait ran out).
bool WaitForLock(std::chrono::milliseconds wait,
                 const std::function<LockTry(bool block, int& errnum)>& tryLock, int& errnum,
                 const base::Waiter& waiter = base::Waiter::System());

}  // namespace platform
