// The readable renderings of values in trace lines, and the small printf
// dialect trace formats are written in: %s, %d, %v, %#v and %f with flags,
// width and precision. A format is scanned once, left to right; the values
// are never scanned, so a percent sign inside a value is printed as it is.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace render {

// An error kind that shows its type and fields in the detailed form (%#v).
// Other error kinds show their type name and text.
class Detailed {
 public:
  virtual ~Detailed() = default;
  virtual std::string DetailedText() const = 0;
};

// A record that renders itself: default form for %v and %s, detailed form
// (type and fields) for %#v. Found by argument-dependent lookup.
template <class T>
concept Renderable = requires(const T& v) {
  { RenderValue(v, true) } -> std::convertible_to<std::string>;
};

// One value handed to a format. It refers to the caller's value, which must
// outlive it (as the arguments of a call do).
class Value {
 public:
  enum class Kind { kNil, kText, kBool, kInt, kUint, kFloat, kError, kCustom };

  Value(std::nullptr_t) {}  // NOLINT: implicit on purpose, as all below
  Value(std::string_view s) : kind_(Kind::kText), text_(s) {}
  Value(const std::string& s) : kind_(Kind::kText), text_(s) {}
  Value(const char* s) : kind_(s ? Kind::kText : Kind::kNil), text_(s ? s : "") {}
  Value(bool b) : kind_(Kind::kBool), u_(b ? 1 : 0) {}
  template <std::signed_integral T>
  Value(T n) : kind_(Kind::kInt), i_(n) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) Value(T n) : kind_(Kind::kUint), u_(n) {}
  template <std::floating_point T>
  Value(T f) : kind_(Kind::kFloat), f_(static_cast<double>(f)) {}
  Value(const base::Err& e) : kind_(e ? Kind::kError : Kind::kNil), err_(&e) {}
  template <Renderable T>
  Value(const T& v) : kind_(Kind::kCustom), custom_(&v), render_(&renderCustom<T>) {}

  Kind kind() const { return kind_; }
  // The default form (%v).
  std::string Plain() const;
  // The form that shows the type and fields (%#v).
  std::string Detail() const;
  // The type name shown in a diagnostic such as %!d(string=abc).
  std::string TypeName() const;

  std::string_view text() const { return text_; }
  int64_t integer() const { return i_; }
  uint64_t unsignedInteger() const { return u_; }
  double floating() const { return f_; }

 private:
  template <class T>
  static std::string renderCustom(const void* v, bool detailed) {
    return RenderValue(*static_cast<const T*>(v), detailed);
  }

  Kind kind_ = Kind::kNil;
  std::string_view text_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double f_ = 0;
  const base::Err* err_ = nullptr;
  const void* custom_ = nullptr;
  std::string (*render_)(const void*, bool) = nullptr;
};

// How each value's rendering is shown, or null for as it is: the trace makes
// every value inert this way, so that only its own formats shape a line.
using Shown = std::string (*)(std::string_view rendering);

// The values in their default form, with a blank between two neighbours when
// neither is a text.
std::string Sprint(std::span<const Value> values, Shown shown = nullptr);
// The values with a blank between every two, and a line feed at the end.
std::string Sprintln(std::span<const Value> values, Shown shown = nullptr);
// The format with the values. A verb without a value shows %!v(MISSING),
// values left over are listed at the end as %!(EXTRA type=value, ...), and a
// verb that does not fit its value shows %!d(type=value). Only the values'
// renderings pass through shown, never the format.
std::string Sprintf(std::string_view format, std::span<const Value> values, Shown shown = nullptr);

// A text as a double-quoted literal with backslash escapes; bytes that are
// not valid UTF-8 are shown as \x escapes.
std::string Quote(std::string_view text);
// A floating-point number in its default form: the shortest digits that read
// back to the same value, in exponent form below 1e-4 and from 1e6
// (%g with the shortest precision): 1e+06, 123456, 0.0001, 1e-05.
std::string FormatFloat(double value);

}  // namespace render
