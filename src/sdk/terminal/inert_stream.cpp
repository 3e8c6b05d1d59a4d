#include "sdk/terminal/inert_stream.h"

#include "base/inert.h"

namespace terminal {

namespace {

// How many bytes at the end of s begin a UTF-8 sequence that is not complete
// yet (0 when the text ends at a character boundary).
size_t incompleteTail(const std::string& s) {
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back ? back : 0;
  }
  return 0;
}

}  // namespace

InertStreamBuf::~InertStreamBuf() {
  if (!pending_.empty()) write(true);
}

InertStreamBuf::int_type InertStreamBuf::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
  return traits_type::not_eof(c);
}

std::streamsize InertStreamBuf::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<size_t>(n));
  return n;
}

int InertStreamBuf::sync() {
  return write(false);
}

int InertStreamBuf::write(bool all) {
  size_t keep = all ? 0 : incompleteTail(pending_);
  if (pending_.size() > keep) {
    std::string out =
        inert::Text(std::string_view(pending_).substr(0, pending_.size() - keep), inert::Layout::Output);
    pending_.erase(0, pending_.size() - keep);
    if (to_->sputn(out.data(), static_cast<std::streamsize>(out.size())) !=
        static_cast<std::streamsize>(out.size()))
      return -1;
  }
  return to_->pubsync();
}

}  // namespace terminal
