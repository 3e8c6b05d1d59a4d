// RunProcess on Windows: CreateProcessW with the three standard streams on
// pipes, each drained (or fed) by a thread of its own so that none fills up.
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/wide_windows.h"
#include "support/process.h"
#include "support/test_paths.h"

namespace testsupport {

namespace {

// One argument as CommandLineToArgvW reads it back.
std::wstring quote(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// Reads until ReadFile fails or reads nothing, which happens once every write end of the pipe is
// closed, then closes the read end.
void drain(HANDLE h, std::string& into) {
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) into.append(buf, n);
  CloseHandle(h);
}

}  // namespace

std::string PluginExecutable() {
#ifdef SV_EXECUTABLE
  return testsupport::BesideTests(SV_EXECUTABLE);
#else
  return "build-windows/scrutor-service.exe";
#endif
}

ProcessResult RunChildProcess(const std::string& exe, const std::vector<std::string>& args,
                              const RunOptions& opts) {
  std::map<std::string, std::string> env;
  // The block holds name=value strings each ended by a NUL, with one more NUL after the last.
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
    std::string kv = platform::Narrow(e);
    // The search starts at 1 because names beginning with '=' (the per-drive directory entries)
    // have an '=' as their first character; an entry with no other '=' is dropped.
    size_t eq = kv.find('=', 1);
    if (eq == std::string::npos) continue;
    std::string name = kv.substr(0, eq);
    // Without the inherited environment only what a process needs to start
    // stays: the system's own variables.
    std::string upper = name;
    // Compared in upper case since Windows matches variable names without regard to case.
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    bool keep = opts.inheritEnv || upper == "PATH" || upper == "SYSTEMROOT" || upper == "WINDIR" ||
                upper == "TEMP" || upper == "TMP" || upper == "USERPROFILE" || upper == "HOMEDRIVE" ||
                upper == "HOMEPATH" || name[0] == '=';
    if (keep) env[name] = kv.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  // opts.env overrides what was kept, and a nullopt value erases it; keys compare by exact case
  // here.
  for (const auto& [k, v] : opts.env) {
    if (v) {
      env[k] = *v;
    } else {
      env.erase(k);
    }
  }
  std::wstring envBlock;
  // Each entry ends with a NUL and the block with one more; the wide form goes with
  // CREATE_UNICODE_ENVIRONMENT below.
  for (const auto& [k, v] : env) envBlock += platform::Widen(k + "=" + v) + L'\0';
  envBlock += L'\0';

  // exe also goes on the command line as its first token, since the application name passed is
  // null and CreateProcessW takes the program from that token.
  std::wstring cmd = quote(platform::Widen(exe));
  for (const std::string& a : args) cmd += L" " + quote(platform::Widen(a));

  // All six pipe ends start inheritable; the three the parent keeps are unmarked right after.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead, inWrite, outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // The parent's ends stay in the parent.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  // Console handles are opened inheritable, and opening fails when the tests' process has no
  // console.
  auto openConsole = [&](const wchar_t* name) {
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("this process has no console");
    return h;
  };
  HANDLE screen = opts.consoleOutput ? openConsole(L"CONOUT$") : INVALID_HANDLE_VALUE;
  HANDLE keyboard = opts.consoleInput ? openConsole(L"CONIN$") : INVALID_HANDLE_VALUE;

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = opts.consoleInput ? keyboard : inRead;
  si.StartupInfo.hStdOutput = opts.consoleOutput ? screen : outWrite;
  si.StartupInfo.hStdError = errWrite;
  // Only the child's ends of the pipes are inherited: the handles other
  // threads of the tests hold open meanwhile (a file a stand-in host is
  // writing, the pipes of another run) must not live on in the child. A
  // run on the console inherits as before: the list takes no console handle
  // on older systems.
  HANDLE inherited[] = {inRead, outWrite, errWrite};
  std::vector<char> list;
  DWORD extended = 0;
  if (!opts.consoleInput && !opts.consoleOutput) {
    SIZE_T listSize = 0;
    // The first call only asks for the list's size and is expected to fail; the buffer then holds
    // a list of one attribute naming three handles.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
    list.resize(listSize);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &listSize) ||
        !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
      throw std::runtime_error("cannot name the handles a child inherits");
    }
    si.lpAttributeList = attributes;
    extended = EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION pi{};
  const DWORD console = opts.inConsole || opts.consoleOutput || opts.consoleInput ? 0 : CREATE_NO_WINDOW;
  // cmd.data() is passed because CreateProcessW may write into its command line buffer.
  BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                CREATE_UNICODE_ENVIRONMENT | console | extended, envBlock.data(), nullptr,
                                &si.StartupInfo, &pi);
  // After CreateProcessW returns, the attribute list and the child's pipe ends are no longer
  // needed here; the ends must close so that drain sees the end of the pipe when the child exits.
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  if (keyboard != INVALID_HANDLE_VALUE) CloseHandle(keyboard);
  if (!started) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    CloseHandle(errRead);
    throw std::runtime_error("CreateProcessW failed for " + exe);
  }

  ProcessResult r;
  // Outputs drain on their own threads while this one writes standard input, so a child blocked on
  // a full output pipe never stalls the feed.
  std::thread out(drain, outRead, std::ref(r.out));
  std::thread err(drain, errRead, std::ref(r.err));
  size_t written = 0;
  while (written < opts.stdinText.size()) {
    DWORD n = 0;
    DWORD chunk = static_cast<DWORD>(opts.stdinText.size() - written);
    if (!WriteFile(inWrite, opts.stdinText.data() + written, chunk, &n, nullptr)) break;
    written += n;
  }
  // Closing the write end gives the child end of file on its input.
  CloseHandle(inWrite);
  if (opts.killAfter.count() > 0 &&
      WaitForSingleObject(pi.hProcess, static_cast<DWORD>(opts.killAfter.count())) == WAIT_TIMEOUT) {
    // Exit code 128 + 9 = 137 matches what a POSIX run reports after SIGKILL.
    TerminateProcess(pi.hProcess, 128 + 9);
  }
  out.join();
  err.join();
  // Waits again after the joins because the pipes can close before the process has exited;
  // GetExitCodeProcess then gives its final code.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  r.status = static_cast<int>(code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return r;
}

bool LanguageFromEnvironment() {
  return false;
}

}  // namespace testsupport
