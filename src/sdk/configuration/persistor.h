// Loads a record from one JSON file and saves it back. A missing file is
// created from the record as it stands; a file that exists is never
// rewritten by loading, whatever it holds, so a file this program cannot
// read is left for the user (or the host) to repair.
#pragma once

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
  explicit DiskPersistor(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const { return path_; }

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
};

}  // namespace persistor
