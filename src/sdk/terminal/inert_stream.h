// A stream buffer in front of standard output or standard error that makes
// everything written to it inert (see base/inert.h) on its way out, so that
// no path to the terminal, however it was made, passes on a control that a
// reply, a file or the environment smuggled into its text.
#pragma once

#include <streambuf>
#include <string>

namespace terminal {

class InertStreamBuf : public std::streambuf {
 public:
  explicit InertStreamBuf(std::streambuf* to) : to_(to) {}
  ~InertStreamBuf() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  // Writes what is pending; a character whose bytes have not all arrived
  // waits for the rest.
  int sync() override;

 private:
  int write(bool all);

  std::streambuf* to_;
  std::string pending_;
};

}  // namespace terminal
