// What the two files this program shares with others (the host file and
// the plug-in's settings) do when they are busy or broken, written down per
// file in one policy, and the lock through which runs of this program take
// turns at a file. docs/design.md describes the whole protocol.
#pragma once

#include <chrono>
#include <string>

#include "base/waiter.h"
#include "platform/lock.h"
#include "sdk/configuration/persistor.h"

namespace sharedfile {

// The longest any run waits for another run's turn at a file, whatever its
// time-out: a time-out of 0 lets a token request wait for ever, never a lock.
inline constexpr std::chrono::milliseconds kLongestLockWait{120'000};

struct Policy {
  // The lock between this program's runs; empty for none.
  std::string lockPath;
  // How long a run waits for that lock: never 0, at most kLongestLockWait.
  std::chrono::milliseconds lockWait{5'000};
  // A lock not had within the wait: the change is given up (nothing is
  // written), or written without the lock (a settings write, which only
  // costs a cache entry when two runs cross).
  enum class OnLockTimeout { kGiveUp, kWriteWithout } onLockTimeout = OnLockTimeout::kGiveUp;
  // A file that is not a JSON object and is not being written: refused and
  // left as it is (the host's, which only the host may repair), or moved
  // aside and replaced (the plug-in's own).
  enum class Unreadable { kRefuse, kMoveAside } unreadable = Unreadable::kRefuse;
  // Where no new file can be renamed over the file: written in place (the
  // host file, as the host itself writes it) or the save fails.
  bool inPlaceWhenNoRename = false;
  // How long a read that finds the file empty or cut short, while it
  // changed a moment ago, reads again.
  std::chrono::milliseconds tornReadWait = persistor::kTornReadWait;
  // The configuration home (platform::CheckNoForeignLinks); empty: no check.
  std::string home;
  base::Waiter waiter = base::Waiter::System();
};

// The wait the policy allows: zero or less means the longest.
std::chrono::milliseconds BoundedWait(std::chrono::milliseconds wait);

// The lock between runs at one file, waited for at most once in the life of
// the object: after one wait ran out, later turns go without the lock at
// once, so a run stuck holding it (a stopped process) costs one wait, not
// one per change. Every wait that ran out and every lock gone without shows
// in the trace.
class Turns {
 public:
  explicit Turns(const Policy& policy) : policy_(policy) {}

  enum class Got {
    kTaken,     // held now
    kWithout,   // no lock to take, or one that cannot be opened (another user's, not a file)
    kTimedOut,  // another run held it for all of the wait, now or earlier in this run
  };
  // wait: this turn's bound (BoundedWait applies).
  Got Take(platform::FileLock& held, std::chrono::milliseconds wait);

 private:
  const Policy& policy_;
  bool timedOut_ = false;
};

// Trace lines of the shared files, in one voice.
void TraceWait(const std::string& what);

}  // namespace sharedfile
