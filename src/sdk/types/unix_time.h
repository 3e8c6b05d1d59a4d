// A point in time that JSON records carry as whole seconds since the Unix
// epoch, and its field reader for the records of replies.
#pragma once

#include <chrono>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "base/json_read.h"

namespace types {

class UnixTime {
 public:
  using Clock = std::chrono::system_clock;
  UnixTime() = default;
  explicit UnixTime(Clock::time_point t);

  // The clock's nearest limit for a time beyond its range.
  Clock::time_point Time() const { return t_; }
  // Whole seconds since the epoch (negative before 1970), also beyond the
  // clock's range.
  int64_t Seconds() const { return seconds_; }
  // True for the zero value (never set).
  bool IsZero() const { return !set_; }
  static UnixTime FromSeconds(int64_t seconds);

  bool operator==(const UnixTime& other) const = default;

 private:
  Clock::time_point t_{};
  int64_t seconds_ = 0;
  bool set_ = false;
};

// JSON: an integer of whole seconds.
void to_json(nlohmann::json& j, const UnixTime& t);
void to_json(nlohmann::ordered_json& j, const UnixTime& t);

// Reads a time field of a record: only an integer that fits 64 bits; a
// fraction or a text is of the wrong type (the record's error). A time the
// clock cannot hold keeps its seconds and saturates as a clock time.
void ReadTime(jsonread::Fields& f, const char* key, UnixTime& out);

}  // namespace types
