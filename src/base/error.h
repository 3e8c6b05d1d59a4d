// The error family: expected failures travel as values. A polymorphic Error
// carries the text; Err is the cheap handle that is empty on success, and
// Result<T> holds a value or an error. Stop is the one exception type, for
// conditions no caller can handle; the run's recovery step catches it.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace base {

class Error {
 public:
  virtual ~Error() = default;
  virtual std::string Message() const = 0;
};

// A plain error with a fixed text.
class TextError : public Error {
 public:
  explicit TextError(std::string text) : text_(std::move(text)) {}
  std::string Message() const override { return text_; }

 private:
  std::string text_;
};

// Handle to an error; empty means success. A returned error is looked at or
// passed on, never dropped without a word: one dropped on purpose is cast to
// void where it is dropped, with the reason.
class [[nodiscard]] Err {
 public:
  Err() = default;
  Err(std::shared_ptr<const Error> e) : e_(std::move(e)) {}  // NOLINT: implicit on purpose

  explicit operator bool() const { return e_ != nullptr; }
  std::string Message() const { return e_ ? e_->Message() : std::string(); }

  // The concrete kind, or null when the error is of another kind (or empty).
  template <class T>
  const T* As() const {
    return dynamic_cast<const T*>(e_.get());
  }
  // Identity comparison, for the few error values created once and compared.
  bool Is(const Err& other) const { return e_ != nullptr && e_ == other.e_; }

 private:
  std::shared_ptr<const Error> e_;
};

inline Err NewError(std::string text) {
  return Err(std::make_shared<TextError>(std::move(text)));
}

template <class T, class... A>
Err Make(A&&... args) {
  return Err(std::make_shared<T>(std::forward<A>(args)...));
}

// A value or an error, never neither: a result made from an empty error
// holds an error that says so. Asking an error result for its value throws
// std::logic_error (a programming error, not a condition to handle).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Err err) : err_(std::move(err)) {       // NOLINT: implicit on purpose
    if (!err_) err_ = NewError("a result was made from an empty error");
  }

  bool ok() const { return value_.has_value(); }
  const Err& error() const { return err_; }
  T& value() { return checked(), *value_; }
  const T& value() const { return checked(), *value_; }
  T value_or(T fallback) const { return ok() ? *value_ : std::move(fallback); }

 private:
  void checked() const {
    if (!value_) throw std::logic_error("the value of a failed result was used: " + err_.Message());
  }

  std::optional<T> value_;
  Err err_;
};

// Raised for a condition no caller can handle. Carries a text; a text that
// reads as a whole number becomes the exit status at the recovery step.
class Stop : public std::runtime_error {
 public:
  explicit Stop(const std::string& text) : std::runtime_error(text) {}
  explicit Stop(int number) : std::runtime_error(std::to_string(number)) {}
  std::string Text() const { return what(); }
};

}  // namespace base
