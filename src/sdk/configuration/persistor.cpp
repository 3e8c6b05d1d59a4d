/*
 * Loads and saves one JSON file for a record through the platform file helpers. Before any file
 * access, both Load and Save reject an empty path, check for links to someone else's files under
 * the home, and create the parent directories. Load reads and decodes the file, or creates it when
 * it is missing. Save replaces the file atomically. ChangedRecently and ReadAgain pace repeated
 * reads of a file that another program may be rewriting in place.
 */
#include "sdk/configuration/persistor.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/paths.h"

namespace persistor {

namespace {

std::string parentOf(const std::string& path) {
  return platform::ParentPath(path);
}

// The directory rules leave the path empty when no home directory is known.
base::Err noPath() {
  return base::NewError("no home directory: HOME is not set and the user database names none");
}

}  // namespace

bool DiskPersistor::Exists() const {
  return platform::PathExists(path_);
}

base::Result<Loaded> DiskPersistor::Load(DataInterface& data) {
  if (path_.empty()) return noPath();
  // Links are checked before directories are made, so no directory is created through a link to
  // someone else's file.
  if (base::Err err = platform::CheckNoForeignLinks(home_, path_)) return err;
  if (base::Err err = platform::MakeDirs(parentOf(path_), home_)) return err;
  // Another process may create the file between our read and our create;
  // then its file wins and is read instead.
  for (int attempt = 0;; ++attempt) {
    base::Result<std::string> content = platform::ReadFile(path_, platform::kMaxFileSize, link_, home_);
    // A link met at the path gives kMalformed with the error rather than a failure, so the caller
    // treats it as an unusable file.
    if (!content.ok() && platform::IsSymlink(content.error())) {
      return Loaded{LoadState::kMalformed, content.error()};
    }
    if (content.ok()) {
      Loaded loaded;
      loaded.decodeError = data.Unmarshal(content.value());
      // A decode error still returns successfully, and the record keeps what could be decoded.
      loaded.state = loaded.decodeError ? LoadState::kMalformed : LoadState::kRead;
      return loaded;
    }
    if (!platform::IsNotExist(content.error())) return content.error();
    // Create-only mode never overwrites a file made meanwhile. Its "already exists" error loops
    // back to read that file instead.
    base::Err err = platform::WriteFileAtomic(path_, data.Marshal(), platform::WriteMode::kCreateOnly, {},
                                              link_, nullptr, home_);
    if (!err) return Loaded{LoadState::kCreated, {}};
    // At most four creates are tried (attempts 0 to 3) before the error is returned.
    if (!platform::IsExist(err) || attempt >= 3) return err;
  }
}

base::Err DiskPersistor::Save(const DataInterface& data) {
  return Save(data, {});
}

base::Err DiskPersistor::Save(const DataInterface& data, const platform::Recheck& recheck,
                              platform::SaveReport* report) {
  if (path_.empty()) return noPath();
  if (base::Err err = platform::CheckNoForeignLinks(home_, path_)) return err;
  if (base::Err err = platform::MakeDirs(parentOf(path_), home_)) return err;
  // With recheck set, the write asks right before the rename whether the file changed and what to
  // write instead.
  return platform::WriteFileAtomic(path_, data.Marshal(), platform::WriteMode::kReplace, recheck, link_,
                                   report, home_);
}

bool ChangedRecently(const std::string& path, const base::Waiter& waiter) {
  std::optional<std::chrono::system_clock::time_point> at = platform::ModifiedAt(path);
  // Any stamp later than two seconds before now counts, including a stamp in the future.
  return at && *at > waiter.WallNow() - kRecentChange;
}

bool ReadAgain::Pause() {
  auto left = until_ - waiter_.Now();
  if (left <= Clock::duration::zero()) return false;
  if (!ChangedRecently(path_, waiter_)) return false;
  // The sleep never runs past the deadline.
  waiter_.Sleep(std::min<Clock::duration>(pause_, left));
  // The pause doubles each time and is capped: 1, 2, 4, 8, 16 and 32 ms, then 50 ms for every
  // pause after that.
  pause_ = std::min(pause_ * 2, std::chrono::milliseconds(50));
  ++pauses_;
  return true;
}

}  // namespace persistor
