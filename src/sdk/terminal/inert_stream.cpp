/*
 * Buffers every byte written and, on sync, makes all but an unfinished trailing UTF-8 character
 * inert before passing it to the wrapped buffer; the destructor writes even that tail.
 */
#include "sdk/terminal/inert_stream.h"

#include "base/inert.h"
#include "base/utf8.h"

namespace terminal {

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
  // The final write keeps nothing back, so a character cut short at the end still goes out rather
  // than being lost.
  size_t keep = all ? 0 : utf8::IncompleteTail(pending_);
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
