// A clock for tests of bounded waits: it moves only when the code under test
// pauses, so the pauses add up to how long a run would have waited and none
// of it is slept. A step can act at a moment of that time (another writer
// finishing its file, a lock let go), so that tests order events by the
// clock the code reads, never by sleeping. Header-only.
#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "base/waiter.h"

namespace testsupport {

class FakeTime {
 public:
  using Duration = std::chrono::steady_clock::duration;

  // Runs step once the pauses have added up to at least at.
  void At(Duration at, std::function<void()> action) { steps_.push_back({at, std::move(action), false}); }

  Duration Slept() const { return slept_; }

  // The calendar clock stays the system's: file times are compared with it.
  base::Waiter Waiter() {
    return {[this] { return std::chrono::steady_clock::time_point() + slept_; },
            [] { return std::chrono::system_clock::now(); },
            [this](Duration d) {
              slept_ += d;
              for (step& s : steps_) {
                if (!s.done && slept_ >= s.at) {
                  s.done = true;
                  s.run();
                }
              }
            }};
  }

 private:
  struct step {
    Duration at;
    std::function<void()> run;
    bool done;
  };
  Duration slept_{};
  std::vector<step> steps_;
};

}  // namespace testsupport
