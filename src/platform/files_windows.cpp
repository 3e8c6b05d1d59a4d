#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <random>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/owner_only_windows.h"
#include "platform/paths.h"
#include "platform/temp_names.h"
#include "platform/wide_windows.h"

namespace platform {

namespace {

base::Err fileError(std::string op, std::string path, DWORD code) {
  return base::Make<FileError>(std::move(op), std::move(path), ErrnoFromWindows(code));
}

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

class handle {
 public:
  explicit handle(HANDLE h) : h_(h) {}
  ~handle() {
    if (valid()) CloseHandle(h_);
  }
  handle(const handle&) = delete;
  handle& operator=(const handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  // Closes now; false (and the error in GetLastError) when that failed.
  bool close() {
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
  }

 private:
  HANDLE h_;
};

DWORD attributesOf(const std::string& path) {
  return GetFileAttributesW(Widen(path).c_str());
}

// Another process that has the file open for a moment (a reader, a virus
// scanner, a host that rewrites its file every few milliseconds) makes a
// replacing rename fail with a sharing error or access denied; it is tried
// again, every few milliseconds so that a short gap between two opens is
// met, for up to two seconds.
bool isTransient(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
}

bool moveWithRetry(const std::wstring& from, const std::wstring& to, DWORD flags) {
  const ULONGLONG until = GetTickCount64() + 2000;
  for (;;) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return true;
    DWORD code = GetLastError();
    if (!isTransient(code) || GetTickCount64() >= until) {
      SetLastError(code);
      return false;
    }
    Sleep(1);
  }
}

// A writer holds its temporary file open without sharing until it is
// written and synced, and renames it into place a moment later; one that has
// not been written to for ten minutes and can be deleted is what a killed
// run left behind.
void removeStaleTemps(const std::string& dir, const std::string& name) {
  constexpr uint64_t kStale = 10ull * 60 * 10'000'000;  // ten minutes in 100 ns units
  const std::wstring wdir = Widen(dir) + L"\\";
  auto ticks = [](const FILETIME& t) { return (uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime; };
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW((wdir + Widen("." + name + ".tmp-*")).c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (!IsTempFileName(Narrow(found.cFileName), name)) continue;
    if (ticks(now) < ticks(found.ftLastWriteTime) + kStale) continue;
    DeleteFileW((wdir + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

bool PathExists(const std::string& path) {
  return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
}

base::Err MakeDirs(const std::string& dir, const std::string&) {
  if (dir.empty()) return {};
  DWORD attrs = attributesOf(dir);
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? base::Err() : fileError("mkdir", dir, ERROR_DIRECTORY);
  }
  if (dir.size() >= 32767) return fileError("mkdir", dir, ERROR_FILENAME_EXCED_RANGE);
  OwnerOnly security(true);
  // The root part is never made: a drive ("C:\"), a share ("\\host\share\")
  // or the current directory for a relative path.
  size_t pos = 0;
  if (dir.size() >= 2 && dir[1] == ':') {
    pos = 2;
  } else if (dir.size() >= 2 && isSeparator(dir[0]) && isSeparator(dir[1])) {
    size_t host = dir.find_first_of("/\\", 2);
    size_t share = host == std::string::npos ? std::string::npos : dir.find_first_of("/\\", host + 1);
    pos = share == std::string::npos ? dir.size() : share;
  }
  while (pos < dir.size()) {
    while (pos < dir.size() && isSeparator(dir[pos])) ++pos;
    if (pos >= dir.size()) break;
    size_t end = dir.find_first_of("/\\", pos);
    if (end == std::string::npos) end = dir.size();
    std::string prefix = dir.substr(0, end);
    pos = end;
    if (CreateDirectoryW(Widen(prefix).c_str(), security.Attributes())) continue;
    DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) return fileError("mkdir", prefix, code);
    DWORD a = attributesOf(prefix);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
      return fileError("mkdir", prefix, ERROR_DIRECTORY);
    }
  }
  return {};
}

base::Result<std::string> ReadFile(const std::string& path, size_t maxSize, FinalLink link,
                                   const std::string&) {
  DWORD attrs = attributesOf(path);
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    return base::Make<FileError>("read", path, EISDIR, "not a regular file");
  }
  const bool follow = link == FinalLink::kFollow;
  // Others may read, write, rename or replace the file meanwhile: a writer
  // that replaces it is never held up by this read. A link that is not
  // followed is opened itself, so that one put in place meanwhile is seen
  // for what it is.
  handle h(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr));
  if (!h.valid()) return fileError("open", path, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  if (!follow && GetFileInformationByHandle(h.get(), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return base::Make<FileError>("open", path, ELOOP, "a symbolic link");
  }
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    return base::Make<FileError>("read", path, EINVAL, "not a regular file");
  }
  auto tooLarge = [&] {
    return base::Make<FileError>("read", path, EFBIG, fmt::format("larger than {} bytes", maxSize));
  };
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h.get(), &size)) return fileError("read", path, GetLastError());
  if (static_cast<uint64_t>(size.QuadPart) > maxSize) return tooLarge();
  std::string content;
  content.reserve(static_cast<size_t>(size.QuadPart));
  char buf[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(h.get(), buf, sizeof buf, &n, nullptr)) return fileError("read", path, GetLastError());
    if (n == 0) break;
    // The file may grow while it is read.
    if (content.size() + n > maxSize) return tooLarge();
    content.append(buf, n);
  }
  return content;
}

base::Err CheckRegularFile(const std::string& path, size_t maxSize) {
  DWORD attrs = attributesOf(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return fileError("stat", path, GetLastError());
  if (attrs & FILE_ATTRIBUTE_DIRECTORY)
    return base::Make<FileError>("open", path, EISDIR, "not a regular file");
  // Pipes and devices are told apart only by an open handle; opening one
  // with no access rights neither reads nor waits.
  handle h(CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return fileError("open", path, GetLastError());
  if (GetFileType(h.get()) != FILE_TYPE_DISK) {
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h.get(), &size)) return fileError("stat", path, GetLastError());
  if (static_cast<uint64_t>(size.QuadPart) > maxSize) {
    return base::Make<FileError>("open", path, EFBIG, fmt::format("larger than {} bytes", maxSize));
  }
  return {};
}

bool IsCharacterDevice(const std::string& path) {
  handle h(CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.valid() && GetFileType(h.get()) == FILE_TYPE_CHAR;
}

bool IsNullDevice(const std::string& path) {
  return path == "NUL" || path == "nul";
}

base::Err CheckDirectory(const std::string& path) {
  DWORD attrs = attributesOf(path);
  if (attrs == INVALID_FILE_ATTRIBUTES) return fileError("stat", path, GetLastError());
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY))
    return base::Make<FileError>("open", path, ENOTDIR, "not a directory");
  return {};
}

// Links are left alone on Windows: the file is replaced at the path given,
// whatever FinalLink asks (a link there is replaced by the new file).
std::string ResolveSymlinks(const std::string& path) {
  return path;
}

std::optional<std::chrono::system_clock::time_point> ModifiedAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // 100 ns steps since 1601-01-01, which lies 11644473600 s before 1970.
  uint64_t ticks = (uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime;
  auto since1970 = std::chrono::duration<int64_t, std::ratio<1, 10000000>>(static_cast<int64_t>(ticks)) -
                   std::chrono::seconds(11644473600LL);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since1970));
}

base::Err CheckWritable(const std::string& path, const std::string&) {
  DWORD attrs = attributesOf(path);
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    return fileError("open", path, ERROR_ACCESS_DENIED);
  return {};
}

// A run on Windows acts as the user whose profile it reads: there is no
// run as another user with this user's home to guard.
base::Err CheckNoForeignLinks(const std::string&, const std::string&) {
  return {};
}

void SetReachedHookForTesting(std::function<void()>) {}

// Windows replaces the file by a move that needs no write permission on a
// directory of its own, so no in-place write is offered (report's
// allowInPlace is not used).
base::Err WriteFileAtomic(const std::string& path, std::string_view content, WriteMode mode,
                          const Recheck& recheck, FinalLink, SaveReport* report, const std::string&) {
  const std::string& target = path;
  std::string dir = platform::ParentPath(target);
  DWORD attrs = attributesOf(target);
  bool replacing = mode == WriteMode::kReplace && attrs != INVALID_FILE_ATTRIBUTES;
  if (replacing && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return base::Make<FileError>("open", path, EISDIR);
  if (replacing && (attrs & FILE_ATTRIBUTE_DEVICE)) {
    return base::Make<FileError>("open", path, EINVAL, "not a regular file");
  }
  // A file its owner made read-only is not ours to replace.
  if (replacing && (attrs & FILE_ATTRIBUTE_READONLY)) return fileError("open", path, ERROR_ACCESS_DENIED);

  removeStaleTemps(dir, platform::BaseName(target));
  // A new temporary file beside the target, owner-only from the moment it
  // exists; CREATE_NEW guarantees it is ours.
  OwnerOnly security(false);
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::wstring temp;
  HANDLE raw = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
    temp = Widen(dir + "\\" + TempFileName(platform::BaseName(target), rng()));
    raw = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, security.Attributes(), CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      return fileError("open", path, GetLastError());
    }
  }
  if (raw == INVALID_HANDLE_VALUE) return fileError("open", path, ERROR_FILE_EXISTS);
  handle h(raw);

  TempFileSteps steps;
  steps.write = [&](std::string_view bytes) -> base::Err {
    while (!bytes.empty()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
      DWORD n = 0;
      if (!WriteFile(h.get(), bytes.data(), chunk, &n, nullptr))
        return fileError("write", path, GetLastError());
      bytes.remove_prefix(n);
    }
    return {};
  };
  steps.truncate = [&]() -> base::Err {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h.get(), zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h.get()))
      return fileError("write", path, GetLastError());
    return {};
  };
  steps.sync = [&]() -> base::Err {
    if (!FlushFileBuffers(h.get())) return fileError("sync", path, GetLastError());
    return {};
  };
  // A last rebuild left unsynced needs no sync of its own: the rename below
  // writes through.
  bool unsynced = false;
  base::Err err = WriteTempContent(content, recheck, steps, unsynced, report ? &report->rebuilds : nullptr);
  if (!h.close() && !err) err = fileError("close", path, GetLastError());
  if (!err) {
    std::wstring wide = Widen(target);
    // The rename replaces the file in one step: a reader opens either the
    // old file or the new one, never a part of either.
    DWORD flags = mode == WriteMode::kReplace ? MOVEFILE_REPLACE_EXISTING : 0;
    if (!moveWithRetry(temp, wide, flags)) {
      DWORD code = GetLastError();
      err = mode == WriteMode::kCreateOnly && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
                ? fileError("create", target, code)
                : fileError("rename", path, code);
    }
  }
  if (err) DeleteFileW(temp.c_str());
  return err;
}

base::Err RenameNoReplace(const std::string& from, const std::string& to, const std::string&) {
  if (MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return fileError("rename", to, code);
  return fileError("rename", from, code);
}

}  // namespace platform
