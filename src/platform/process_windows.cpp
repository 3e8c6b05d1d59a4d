#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "base/utf8.h"
#include "platform/console_colors_windows.h"
#include "platform/process.h"
#include "platform/wide_windows.h"

namespace platform {

namespace {

// A stream buffer that shows UTF-8 text on a console: complete characters
// are converted and written as wide characters, colour escapes become the
// console's colours, and the start of a character or an escape cut by a
// flush waits for its rest.
class consoleBuffer : public std::streambuf {
 public:
  explicit consoleBuffer(HANDLE console) : writer_(console) { setp(buf_, buf_ + sizeof buf_); }

 protected:
  int_type overflow(int_type c) override {
    if (!writeOut()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return writeOut() ? 0 : -1; }

 private:
  bool writeOut() {
    size_t n = static_cast<size_t>(pptr() - pbase());
    std::string_view text(pbase(), n);
    size_t whole = n - std::max(utf8::IncompleteTail(text), ConsoleColorWriter::IncompleteEscape(text));
    bool ok = writer_.Write(Widen(text.substr(0, whole)));
    // An incomplete character or escape moves to the front and waits for
    // its rest.
    size_t rest = n - whole;
    std::memmove(buf_, pbase() + whole, rest);
    setp(buf_, buf_ + sizeof buf_);
    pbump(static_cast<int>(rest));
    return ok;
  }

  ConsoleColorWriter writer_;
  char buf_[4096];
};

bool isConsole(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

}  // namespace

std::vector<std::string> ProcessArguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) args.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return args;
}

void PrepareStandardStreams() {
  // Text mode would turn every "\n" into "\r\n" and stop reading at Ctrl-Z.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // Redirected streams get the bytes as they are; consoles get wide text.
  if (isConsole(out)) {
    static consoleBuffer outBuffer(out);
    std::cout.flush();
    std::cout.rdbuf(&outBuffer);
  }
  if (isConsole(err)) {
    static consoleBuffer errBuffer(err);
    std::cerr.rdbuf(&errBuffer);
  }
}

}  // namespace platform
