// The console the Windows tests run in: its screen, its code page and its
// input, for the tests of what only a console shows. Under Wine a program
// has a console only when it was started on a terminal; scripts/test
// --windows starts the test programs so.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/wide_windows.h"

namespace testsupport {

class TestConsole {
 public:
  // Opens the console, clears its screen and puts the cursor at the top;
  // the destructor gives back the code page and the modes it found.
  TestConsole() {
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
    in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out_ == INVALID_HANDLE_VALUE || in_ == INVALID_HANDLE_VALUE ||
        !GetConsoleScreenBufferInfo(out_, &info) || !GetConsoleMode(in_, &inMode_) ||
        !GetConsoleMode(out_, &outMode_)) {
      return;
    }
    ok_ = true;
    codePage_ = GetConsoleOutputCP();
    attributes_ = info.wAttributes;
    width_ = info.dwSize.X;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y), n = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, COORD{0, 0}, &n);
    FillConsoleOutputAttribute(out_, attributes_, cells, COORD{0, 0}, &n);
    SetConsoleCursorPosition(out_, COORD{0, 0});
    FlushConsoleInputBuffer(in_);
  }
  ~TestConsole() {
    if (ok_) {
      SetConsoleOutputCP(codePage_);
      SetConsoleMode(in_, inMode_);
      SetConsoleMode(out_, outMode_);
      SetConsoleTextAttribute(out_, attributes_);
    }
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  }
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  // Whether there is a console to test with.
  bool Ok() const { return ok_; }
  static const char* Missing() {
    return "no console: Wine gives one only to a program started on a terminal (scripts/test --windows "
           "starts the tests so)";
  }

  HANDLE Out() const { return out_; }
  HANDLE In() const { return in_; }
  // The attributes text had when the console was opened.
  WORD Attributes() const { return attributes_; }

  // Row y of the screen as UTF-8, without the blanks at its end.
  std::string Row(short y) const {
    std::wstring cells(static_cast<size_t>(width_), L' ');
    DWORD n = 0;
    ReadConsoleOutputCharacterW(out_, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, y}, &n);
    cells.resize(n);
    cells.erase(cells.find_last_not_of(L' ') + 1);
    return platform::Narrow(cells);
  }
  // The attributes of the cells of row y from column x on.
  std::vector<WORD> AttributesAt(short y, short x, size_t count) const {
    std::vector<WORD> attrs(count);
    DWORD n = 0;
    ReadConsoleOutputAttribute(out_, attrs.data(), static_cast<DWORD>(count), COORD{x, y}, &n);
    attrs.resize(n);
    return attrs;
  }

  // Puts the keys into the console's input as if they were typed.
  bool Type(const std::wstring& keys) const {
    std::vector<INPUT_RECORD> records;
    for (wchar_t k : keys) {
      for (BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD r{};
        r.EventType = KEY_EVENT;
        r.Event.KeyEvent.bKeyDown = down;
        r.Event.KeyEvent.wRepeatCount = 1;
        r.Event.KeyEvent.wVirtualKeyCode = k == L'\r' ? VK_RETURN : 0;
        r.Event.KeyEvent.uChar.UnicodeChar = k;
        records.push_back(r);
      }
    }
    DWORD written = 0;
    return WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written) &&
           written == records.size();
  }

 private:
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
  bool ok_ = false;
  UINT codePage_ = 0;
  DWORD inMode_ = 0, outMode_ = 0;
  WORD attributes_ = 0;
  short width_ = 80;
};

}  // namespace testsupport
