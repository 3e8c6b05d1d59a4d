// The clocks and the pause that every bounded wait of this program reads
// (a lock held by another run, a file another program is writing): the
// system's in a run, fakes in tests, so that a test of a wait never sleeps.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace base {

struct Waiter {
  std::function<std::chrono::steady_clock::time_point()> Now;
  // The calendar clock, for comparing with the times files carry.
  std::function<std::chrono::system_clock::time_point()> WallNow;
  std::function<void(std::chrono::steady_clock::duration)> Sleep;

  // The system's clocks and a real sleep.
  static const Waiter& System() {
    static const Waiter system{[] { return std::chrono::steady_clock::now(); },
                               [] { return std::chrono::system_clock::now(); },
                               [](std::chrono::steady_clock::duration d) { std::this_thread::sleep_for(d); }};
    return system;
  }
};

}  // namespace base
