// Loads a record from one JSON file and saves it back. A missing file is
// created from the record as it stands; a file that exists is never
// rewritten by loading, whatever it holds, so a file this program cannot
// read is left for the user (or the host) to repair.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/error.h"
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

  bool Exists() const override;
  // Creates the file's directory (0700, with parents) first.
  base::Result<Loaded> Load(DataInterface& data) override;
  // Replaces the file at once with the record's bytes: a new file gets
  // permission 0600, a replaced one keeps its owner, group and mode.
  base::Err Save(const DataInterface& data) override;
  // The same, asking recheck right before the rename whether the file
  // changed meanwhile and what to write instead (platform::WriteFileAtomic).
  base::Err Save(const DataInterface& data, const platform::Recheck& recheck);

 private:
  std::string path_;
  platform::FinalLink link_;
};

// How long a reader waits for a file that reads as empty or cut short to be
// whole again: the host rewrites its files in place (truncates, then
// writes), and has been seen to take 200 ms for it. A file that is still
// not whole after this is taken as it is.
inline constexpr std::chrono::milliseconds kTornReadWait{500};

// Paces the reads of a file that another program may be writing: pauses
// that start short (the writer is usually quick) and grow to 50 ms, until a
// deadline.
class ReadAgain {
 public:
  using Clock = std::chrono::steady_clock;
  explicit ReadAgain(Clock::time_point until) : until_(until) {}
  explicit ReadAgain(std::chrono::milliseconds wait = kTornReadWait) : until_(Clock::now() + wait) {}
  // Pauses before the next read; false, without a pause, once the deadline
  // has passed.
  bool Pause();

 private:
  Clock::time_point until_;
  std::chrono::milliseconds pause_{1};
};

}  // namespace persistor
