/*
 * Builds retriers with a randomized initial back-off and runs an attempt until it succeeds, the
 * retry predicate refuses, or the tries run out. NewRetrier fills in defaults, draws the initial
 * wait from a shared generator under a mutex, and hands over the sleeper. Do sleeps for
 * getSleepTime between tries, and that wait grows geometrically.
 */
#include "protect/retrier.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

namespace protect {

namespace {

constexpr unsigned kDefaultMaxTries = 3;
constexpr int64_t kDefaultLowerBoundMs = 200;
constexpr int64_t kDefaultUpperBoundMs = 250;
constexpr double kDefaultMultiplier = 2.0;

// The process-wide generator of the back-off draw, reseeded by every new
// retrier. Not a secret: only the spread of the waits depends on it.
std::mt19937_64& generator() {
  static std::mt19937_64 g;
  return g;
}

std::mutex& generatorMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

const CounterFamily& CircuitOpenCount() {
  static const CounterFamily family{"quarrix_circuit",
                                    "",
                                    "circuit_open_count",
                                    "Keeps track of the number of times the circuit has opened for a service",
                                    {"service"}};
  return family;
}

base::Err retrier::Do(const Doer& attempt, const DoRetry& retry) {
  base::Err err;
  for (unsigned i = 0; i < maxTries; ++i) {
    // There is no wait before the first try; before try i the wait is getSleepTime(i-1). With the
    // defaults, three tries mean two waits, initial and then twice initial.
    if (i > 0) sleep_(getSleepTime(i - 1));
    err = attempt();
    if (!err) return {};
    if (!retry(err)) return err;
  }
  // Reached after the last try, which returns that try's error; with maxTries 0 no attempt runs
  // and the empty error is returned.
  return err;
}

std::chrono::nanoseconds retrier::getSleepTime(unsigned i) const {
  // The factor is truncated, so with a multiplier of 1.5 the factors are 1, 1 (from 1.5) and 2
  // (from 2.25).
  double factor = std::trunc(std::pow(backoffMultiplier, static_cast<double>(i)));
  double ns = factor * static_cast<double>(initialBackoff.count());
  // A configuration with a huge multiplier waits as long as a duration can hold.
  if (!(ns < static_cast<double>(std::numeric_limits<int64_t>::max())))
    return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(static_cast<int64_t>(ns));
}

std::unique_ptr<retrier> NewRetrier(const std::optional<RetrierConfig>& config, Sleeper sleep) {
  (void)CircuitOpenCount();
  RetrierConfig c = config.value_or(RetrierConfig{});
  unsigned maxTries = c.MaxTries.value_or(kDefaultMaxTries);
  std::chrono::nanoseconds lower =
      std::chrono::milliseconds(c.LowerBoundInitialBackoff.value_or(kDefaultLowerBoundMs));
  std::chrono::nanoseconds upper =
      std::chrono::milliseconds(c.UpperBoundInitialBackoff.value_or(kDefaultUpperBoundMs));
  double multiplier = c.BackoffMultiplier.value_or(kDefaultMultiplier);

  std::chrono::nanoseconds initial = lower;
  {
    std::lock_guard lock(generatorMutex());
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // Seeding uses whole seconds, so retriers created within the same second draw the same initial
    // wait.
    generator().seed(static_cast<uint64_t>(seconds.count()));
    if (upper > lower) {
      // The draw lies in [0, upper-lower) nanoseconds, so initial falls in [lower, upper); when
      // upper <= lower, initial stays at lower.
      std::uniform_int_distribution<int64_t> draw(0, (upper - lower).count() - 1);
      initial = lower + std::chrono::nanoseconds(draw(generator()));
    }
  }
  if (!sleep) sleep = [](std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); };
  return std::make_unique<retrier>(maxTries, initial, multiplier, std::move(sleep));
}

}  // namespace protect
