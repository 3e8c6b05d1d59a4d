// The Windows side of the platform layer: UTF-8 text at the system's wide
// interfaces, owner-only files, replacement that readers never see half
// done, the file lock and the append-only trace file.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/append_file.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/wide_windows.h"
#include "support/loopback.h"
#include "support/test_support.h"

namespace {

using testsupport::TempDir;

TEST(PlatformWindowsTest, EnvironmentIsReadAsUTF8) {
  SetEnvironmentVariableW(L"SV_TEST_TEXT", L"Gr\u00fc\u00dfe \u65e5\u672c");
  EXPECT_EQ(platform::LookupEnv("SV_TEST_TEXT"), std::optional<std::string>("Grüße 日本"));
  SetEnvironmentVariableW(L"SV_TEST_TEXT", L"");
  EXPECT_EQ(platform::LookupEnv("SV_TEST_TEXT"), std::optional<std::string>(""));
  SetEnvironmentVariableW(L"SV_TEST_TEXT", nullptr);
  EXPECT_EQ(platform::LookupEnv("SV_TEST_TEXT"), std::nullopt);
}

TEST(PlatformWindowsTest, WritesReplacesAndReadsUnderAUTF8Name) {
  TempDir dir;
  std::string path = dir.Path() + "\\設定.json";
  ASSERT_FALSE(platform::WriteFileAtomic(path, "one"));
  ASSERT_FALSE(platform::WriteFileAtomic(path, "two"));
  base::Result<std::string> read = platform::ReadFile(path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value(), "two");
  base::Err exists = platform::WriteFileAtomic(path, "three", platform::WriteMode::kCreateOnly);
  EXPECT_TRUE(platform::IsExist(exists));
  EXPECT_EQ(platform::ReadFile(path).value(), "two");
  // No temporary file is left beside it.
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(platform::Widen(dir.Path())))) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(PlatformWindowsTest, RefusesWhatItMustNotReplaceOrRead) {
  TempDir dir;
  std::string file = dir.Join("locked.json");
  ASSERT_FALSE(platform::WriteFileAtomic(file, "keep"));
  SetFileAttributesW(platform::Widen(file).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(platform::IsPermissionError(platform::WriteFileAtomic(file, "lost")));
  SetFileAttributesW(platform::Widen(file).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(platform::ReadFile(file).value(), "keep");

  EXPECT_TRUE(platform::IsNotExist(platform::ReadFile(dir.Join("missing.json")).error()));
  EXPECT_EQ(platform::ReadFile(dir.Path()).error().Message(), "read " + dir.Path() + ": not a regular file");
  EXPECT_EQ(platform::ReadFile(file, 3).error().Message(), "read " + file + ": larger than 3 bytes");
}

TEST(PlatformWindowsTest, MakesNestedDirectoriesAndStopsAtAFile) {
  TempDir dir;
  std::string nested = dir.Join("a\\b/c");
  ASSERT_FALSE(platform::MakeDirs(nested));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(platform::Widen(nested))));
  ASSERT_FALSE(platform::MakeDirs(nested));
  ASSERT_FALSE(platform::WriteFileAtomic(dir.Join("file"), "x"));
  EXPECT_TRUE(platform::MakeDirs(dir.Join("file\\sub")));
}

// The access list of a new file or directory names the current user alone.
TEST(PlatformWindowsTest, NewFilesGrantTheOwnerAlone) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  std::vector<char> user(4096);
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
  CloseHandle(token);
  PSID self = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
  std::vector<char> systemSid(SECURITY_MAX_SID_SIZE);
  DWORD sidSize = static_cast<DWORD>(systemSid.size());
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, systemSid.data(), &sidSize));

  TempDir dir;
  ASSERT_FALSE(platform::WriteFileAtomic(dir.Join("secret.json"), "x"));
  ASSERT_FALSE(platform::MakeDirs(dir.Join("private")));
  for (const char* name : {"secret.json", "private"}) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(platform::Widen(dir.Join(name)).c_str(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    bool selfSeen = false;
    for (WORD i = 0; i < dacl->AceCount; ++i) {
      ACE_HEADER* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      ASSERT_EQ(ace->AceType, ACCESS_ALLOWED_ACE_TYPE) << name;
      PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
      if (EqualSid(sid, self)) {
        selfSeen = true;
      } else {
        EXPECT_TRUE(testsupport::UnderWine() && EqualSid(sid, systemSid.data()))
            << name << ": entry " << i << " names another";
      }
    }
    EXPECT_TRUE(selfSeen) << name;
    LocalFree(sd);
  }
}

// A save removes the temporary files a killed save left beside its file,
// and none that a writer may still be using.
TEST(PlatformWindowsTest, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
  TempDir dir;
  auto make = [&](const std::string& name, bool old) {
    std::wstring path = platform::Widen(dir.Join(name));
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    if (old) {
      FILETIME now;
      GetSystemTimeAsFileTime(&now);
      ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
      t.QuadPart -= 3600ull * 10'000'000;  // an hour ago
      FILETIME then{t.LowPart, t.HighPart};
      EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
    }
    CloseHandle(h);
    return path;
  };
  make(".config.json.tmp-0123456789abcdef", true);                      // left by a killed save
  make(".config.json.tmp-fedcba9876543210", false);                     // a save that is still running
  std::wstring held = make(".config.json.tmp-00000000000000aa", true);  // old, but open
  make(".other.json.tmp-0123456789abcdef", true);                       // another file's
  make(".config.json.tmp-0123456789", true);                            // not a name a save makes
  HANDLE open =
      CreateFileW(held.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);

  ASSERT_FALSE(platform::WriteFileAtomic(dir.Join("config.json"), "{}"));
  CloseHandle(open);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(platform::Narrow(e.path().filename().wstring()));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{".config.json.tmp-00000000000000aa", ".config.json.tmp-0123456789",
                                      ".config.json.tmp-fedcba9876543210", ".other.json.tmp-0123456789abcdef",
                                      "config.json"}));
}

// Writers replace the file while a reader reads it over and over: every read
// is one whole version, never a mixture or an empty file, and reads do
// succeed (a reader that is always refused would see nothing torn either).
TEST(PlatformWindowsTest, ReadersNeverSeeATornFile) {
  TempDir dir;
  std::string path = dir.Join("config.json");
  std::vector<std::string> versions;
  for (char c : std::string("abcd")) versions.push_back(std::string(64 << 10, c));
  ASSERT_FALSE(platform::WriteFileAtomic(path, versions[0]));
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (size_t w = 0; w < versions.size(); ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 25; ++i) {
        if (platform::WriteFileAtomic(path, versions[w])) ++failures;
      }
    });
  }
  std::atomic<int> whole{0};
  std::thread reader([&] {
    while (!done) {
      base::Result<std::string> r = platform::ReadFile(path);
      // A read that meets the rename itself may be refused for a moment.
      if (!r.ok()) continue;
      if (std::find(versions.begin(), versions.end(), r.value()) == versions.end()) {
        ++failures;
      } else {
        ++whole;
      }
    }
  });
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(whole.load(), 0) << "no read succeeded while the writers ran";
  base::Result<std::string> last = platform::ReadFile(path);
  ASSERT_TRUE(last.ok()) << last.error().Message();
  EXPECT_NE(std::find(versions.begin(), versions.end(), last.value()), versions.end());
}

TEST(PlatformWindowsTest, TheLockIsHeldUntilReleased) {
  TempDir dir;
  std::string path = dir.Join("host.lock");
  base::Result<platform::FileLock> first = platform::FileLock::Acquire(path);
  ASSERT_TRUE(first.ok());
  // Another try, finished before anything is released: no thread's timing
  // can make a lock that does not exclude look as if it did.
  base::Err refused;
  std::thread other([&] {
    base::Result<platform::FileLock> second = platform::FileLock::Acquire(path, std::chrono::milliseconds(1));
    refused = second.ok() ? base::NewError("taken twice") : second.error();
  });
  other.join();
  EXPECT_TRUE(platform::IsTimedOut(refused)) << refused.Message();
  first.value() = platform::FileLock();
  base::Result<platform::FileLock> third = platform::FileLock::Acquire(path, std::chrono::milliseconds(1));
  EXPECT_TRUE(third.ok()) << third.error().Message();
}

TEST(PlatformWindowsTest, AppendsAtTheEnd) {
  TempDir dir;
  std::string path = dir.Join("trace.log");
  for (const char* line : {"one\n", "two\n"}) {
    auto file = platform::AppendFile::Open(path);
    ASSERT_TRUE(file.ok());
    ASSERT_FALSE(file.value()->Write(line));
    ASSERT_FALSE(file.value()->Close());
  }
  EXPECT_EQ(platform::ReadFile(path).value(), "one\ntwo\n");
}

}  // namespace
