// A point in time that JSON records carry as whole seconds since the Unix
// epoch, and the small readers the records of replies use to take fields
// from a decoded JSON object.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace types {

// A reply value that does not fit the record field it is read into.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

// JSON: an integer of whole seconds. Reading accepts only an integer that
// fits 64 bits; a fraction or a text raises DecodeError. A time the clock
// cannot hold keeps its seconds and saturates as a clock time.
void to_json(nlohmann::json& j, const UnixTime& t);
void to_json(nlohmann::ordered_json& j, const UnixTime& t);
void from_json(const nlohmann::json& j, UnixTime& t);

// Field readers with the decoding rules of reply records: an absent key or a
// null leaves the field as it is; a value of another kind raises DecodeError.
void RequireObject(const nlohmann::json& j, const char* record);
void ReadField(const nlohmann::json& obj, const char* key, std::string& out);
void ReadField(const nlohmann::json& obj, const char* key, int64_t& out);
void ReadField(const nlohmann::json& obj, const char* key, bool& out);
void ReadField(const nlohmann::json& obj, const char* key, UnixTime& out);

}  // namespace types
