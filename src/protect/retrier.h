// The retry policy: a fixed number of attempts with growing waits between
// them, and a predicate that decides after each failed attempt whether
// another one is worth making.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace protect {

// Every field is optional; an absent one takes its default. The lower bound
// must not exceed the upper one, and MaxTries must be at least 1.
struct RetrierConfig {
  std::optional<unsigned> MaxTries;                 // "max_tries", 3
  std::optional<int64_t> LowerBoundInitialBackoff;  // "lower_bound_initial_backoff_ms", 200
  std::optional<int64_t> UpperBoundInitialBackoff;  // "upper_bound_initial_backoff_ms", 250
  std::optional<double> BackoffMultiplier;          // "backoff_multiplier", 2.0
};

// One attempt; nothing on success.
using Doer = std::function<base::Err()>;
// Asked with a failed attempt's error; true to try again.
using DoRetry = std::function<bool(const base::Err&)>;
// Waits between attempts; the thread's sleep unless a test gives its own.
using Sleeper = std::function<void(std::chrono::nanoseconds)>;

class Retrier {
 public:
  virtual ~Retrier() = default;
  // Runs attempts until one succeeds, the predicate declines, or the
  // attempts are used up; returns the last attempt's error then. No wait
  // follows the last attempt.
  virtual base::Err Do(const Doer& attempt, const DoRetry& retry) = 0;
};

class retrier : public Retrier {
 public:
  retrier(unsigned tries, std::chrono::nanoseconds backoff, double multiplier, Sleeper sleep)
      : maxTries(tries), initialBackoff(backoff), backoffMultiplier(multiplier), sleep_(std::move(sleep)) {}

  base::Err Do(const Doer& attempt, const DoRetry& retry) override;
  // The wait after attempt i (counted from 0): the multiplier to the power
  // i, truncated to a whole number, times the initial back-off.
  std::chrono::nanoseconds getSleepTime(unsigned i) const;

  const unsigned maxTries;
  const std::chrono::nanoseconds initialBackoff;
  const double backoffMultiplier;

 private:
  Sleeper sleep_;
};

// The initial back-off is drawn once, uniformly from [lower, upper).
std::unique_ptr<retrier> NewRetrier(const std::optional<RetrierConfig>& config = std::nullopt,
                                    Sleeper sleep = {});

// A counter family of the process-wide metrics registry: counts per label
// value. Registered when the retry policy is first used; nothing reads it.
struct CounterFamily {
  std::string Namespace, Subsystem, Name, Help;
  std::vector<std::string> Labels;
};
const CounterFamily& CircuitOpenCount();

}  // namespace protect
