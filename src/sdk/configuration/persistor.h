// Loads a record from one JSON file and saves it back. A missing file is
// created from the record as it stands; a file that exists is never
// rewritten by loading, whatever it holds, so a file this program cannot
// read is left for the user (or the host) to repair.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/waiter.h"
#include "platform/files.h"

namespace persistor {

// A record that can be written to and read from a file's bytes.
class DataInterface {
 public:
  virtual ~DataInterface() = default;
  virtual std::string Marshal() const = 0;
  // Takes what it can from the bytes. An error says what could not be read;
  // the record keeps whatever could.
  virtual base::Err Unmarshal(std::string_view bytes) = 0;
};

enum class LoadState {
  kRead,       // the file was read and decoded completely
  kCreated,    // the file was missing and has been created from the record
  kMalformed,  // the file was read but not (completely) decoded; it is untouched
};

struct Loaded {
  LoadState state = LoadState::kRead;
  base::Err decodeError;  // why decoding was incomplete, for kMalformed
};

class Persistor {
 public:
  virtual ~Persistor() = default;
  virtual bool Exists() const = 0;
  // An error means the file could not be read (or, when missing, created).
  virtual base::Result<Loaded> Load(DataInterface& data) = 0;
  virtual base::Err Save(const DataInterface& data) = 0;
};

class DiskPersistor : public Persistor {
 public:
  // With FinalLink::kNotFollowed a link at the path is no file of ours: it
  // loads as kMalformed and a save puts a file in its place.
  explicit DiskPersistor(std::string path, platform::FinalLink link = platform::FinalLink::kFollow)
      : path_(std::move(path)), link_(link) {}
  const std::string& Path() const { return path_; }
  platform::FinalLink Link() const { return link_; }
  // The configuration home the file lies in: a run whose user does not own
  // it opens, creates and replaces nothing there through a link to a file
  // of someone else (platform::CheckNoForeignLinks). Empty: no check.
  void SetHome(std::string home) { home_ = std::move(home); }
  const std::string& Home() const { return home_; }

  bool Exists() const override;
  // Creates the file's directory (0700, with parents) first.
  base::Result<Loaded> Load(DataInterface& data) override;
  // Replaces the file at once with the record's bytes: a new file gets
  // permission 0600, a replaced one keeps its owner, group and mode.
  base::Err Save(const DataInterface& data) override;
  // The same, asking recheck right before the rename whether the file
  // changed meanwhile and what to write instead (platform::WriteFileAtomic).
  base::Err Save(const DataInterface& data, const platform::Recheck& recheck,
                 platform::SaveReport* report = nullptr);

 private:
  std::string path_;
  platform::FinalLink link_;
  std::string home_;
};

// How long a reader waits for a file that reads as empty or cut short to be
// whole again: the host rewrites its files in place (truncates, then
// writes), and has been seen to take 200 ms for it. A file that is still
// not whole after this is taken as it is.
inline constexpr std::chrono::milliseconds kTornReadWait{500};

// A file that changed less than this ago may be under way in its writer's
// hands; one that has stood longer is what its last writer left (one that
// crashed, say), and nobody waits for it to change.
inline constexpr std::chrono::seconds kRecentChange{2};

// Whether the file's content changed less than kRecentChange before now by
// the waiter's calendar clock (a change stamped in the future counts as
// recent). False for a file that cannot be examined.
bool ChangedRecently(const std::string& path, const base::Waiter& waiter);

// Paces the reads of a file that another program may be writing: pauses
// that start short (the writer is usually quick) and grow to 50 ms, until a
// deadline, and only while the file changed a moment ago.
class ReadAgain {
 public:
  using Clock = std::chrono::steady_clock;
  ReadAgain(std::string path, Clock::time_point until, base::Waiter waiter = base::Waiter::System())
      : path_(std::move(path)), until_(until), waiter_(std::move(waiter)) {}
  ReadAgain(std::string path, std::chrono::milliseconds wait, base::Waiter waiter = base::Waiter::System())
      : path_(std::move(path)), waiter_(std::move(waiter)) {
    until_ = waiter_.Now() + wait;
  }
  // Pauses before the next read; false, without a pause, once the deadline
  // has passed or when the file has not changed recently (nobody is at
  // work on it).
  bool Pause();
  // How many pauses were made, for the trace.
  int Pauses() const { return pauses_; }

 private:
  std::string path_;
  Clock::time_point until_;
  base::Waiter waiter_;
  std::chrono::milliseconds pause_{1};
  int pauses_ = 0;
};

}  // namespace persistor
