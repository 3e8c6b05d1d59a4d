// An in-memory answer source for prompt tests: hands out its text one byte
// at a time and records how much was taken and how lines were read.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "sdk/terminal/input.h"

namespace testsupport {

class FakeInput : public terminal::Input {
 public:
  explicit FakeInput(std::string text, bool console = false) : text_(std::move(text)), console_(console) {}

  base::Result<std::optional<char>> ReadByte() override {
    if (pos_ < text_.size()) return std::optional<char>(text_[pos_++]);
    if (failAtEnd_) return base::NewError(*failAtEnd_);
    return std::optional<char>();
  }
  bool IsConsole() override { return console_; }
  base::Result<std::string> ReadHiddenLine() override {
    ++hiddenReads_;
    return terminal::ReadLine(*this);
  }

  // After the text, reads fail with this error instead of reporting the end.
  void FailAtEnd(std::string text) { failAtEnd_ = std::move(text); }
  size_t Consumed() const { return pos_; }
  int HiddenReads() const { return hiddenReads_; }

 private:
  std::string text_;
  bool console_;
  size_t pos_ = 0;
  int hiddenReads_ = 0;
  std::optional<std::string> failAtEnd_;
};

}  // namespace testsupport
