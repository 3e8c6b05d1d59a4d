// Small helpers shared by the fuzz targets: a property check that stops the
// fuzzer with a readable report, and a reader that splits one input into
// the pieces a target needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzzsupport {

// A broken property: print it and abort, which libFuzzer reports as a crash
// and saves the input for.
[[noreturn]] inline void Fail(const char* file, int line, const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

#define FUZZ_CHECK(cond)                                             \
  do {                                                               \
    if (!(cond)) ::fuzzsupport::Fail(__FILE__, __LINE__, #cond, {}); \
  } while (0)
#define FUZZ_CHECK_MSG(cond, detail)                                       \
  do {                                                                     \
    if (!(cond)) ::fuzzsupport::Fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)

// Hands out an input piece by piece: single bytes for choices, and strings
// that end at a separator byte (or at the end of the input).
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : text_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return pos_ >= text_.size(); }
  uint8_t Byte() { return empty() ? 0 : static_cast<uint8_t>(text_[pos_++]); }
  std::string Until(char separator) {
    size_t end = text_.find(separator, pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string piece(text_.substr(pos_, end - pos_));
    pos_ = end < text_.size() ? end + 1 : end;
    return piece;
  }
  std::string Rest() {
    std::string piece(text_.substr(pos_));
    pos_ = text_.size();
    return piece;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace fuzzsupport
