// Runs a first-use step exactly once per object, like std::call_once, but
// without passing the step through the C library: an exception thrown by the
// step (a stop) unwinds only through C++ frames, which holds when the C++
// runtime and its unwinder are linked into the executable. A step that throws
// has not happened, so the next call tries it again.
#pragma once

#include <atomic>
#include <mutex>

namespace base {

class Once {
 public:
  template <class F>
  void Call(F&& step) {
    if (done_.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(mu_);
    if (done_.load(std::memory_order_relaxed)) return;
    step();
    done_.store(true, std::memory_order_release);
  }

 private:
  std::mutex mu_;
  std::atomic<bool> done_{false};
};

}  // namespace base
