// A JSON file shared with the host, held in memory twice: as a typed record
// and as the map of every key the file holds (raw), so that changes made here
// never drop keys that only the host knows. Loads on first use, guards its
// data with a reader-writer lock, and reports failures to an error handler
// (which may throw to end the run).
//
// Others write the file too (the host, other runs of this program), so a
// change is never written from what was loaded earlier: the file is read
// again just before the write and only this change is applied to what it
// holds then. Runs of this program take an advisory lock for that window;
// the host takes none, so a read may catch its half-written file: such a
// read is retried briefly and never merged from.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_text.h"
#include "base/once.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/paths.h"
#include "sdk/configuration/persistor.h"

namespace recordstore {

using ErrorHandler = std::function<void(const base::Err&)>;

template <class Record>
class RecordStore {
 public:
  using Encode = nlohmann::ordered_json (*)(const Record&);
  using Decode = base::Err (*)(const nlohmann::json&, Record&);

  // lockPath names the lock file that serialises writers among this
  // program's processes; empty for none.
  RecordStore(std::string path, ErrorHandler handler, Encode encode, Decode decode, std::string lockPath = {})
      : persistor_(std::move(path)),
        handler_(std::move(handler)),
        encode_(encode),
        decode_(decode),
        lockPath_(std::move(lockPath)) {}

  const std::string& Path() const { return persistor_.Path(); }

  // Runs f on the record under the read lock, loading first if needed.
  template <class F>
  auto Read(F&& f) {
    std::shared_lock lock(mu_);
    ensureLoaded();
    return f(static_cast<const Record&>(record_));
  }

  // Changes the record, sets the given keys in raw to their new values and
  // saves raw: every key of the file stays, written in byte order.
  void WriteKeys(const std::function<void(Record&, nlohmann::json& raw)>& change) {
    WriteKeysIf([&change](Record& record, nlohmann::json& raw) {
      change(record, raw);
      return true;
    });
  }

  // Like WriteKeys, but saves only when change returns true.
  void WriteKeysIf(const std::function<bool(Record&, nlohmann::json& raw)>& change) {
    std::unique_lock lock(mu_);
    ensureLoaded();
    platform::FileLock held;
    if (!refresh(held)) return;
    if (change(record_, raw_)) save(jsontext::Marshal(raw_));
  }

  // Changes the record and saves it whole, in field order. Keys the record
  // does not know follow in byte order, so the host's own keys survive.
  void WriteRecord(const std::function<void(Record&)>& change) {
    std::unique_lock lock(mu_);
    ensureLoaded();
    platform::FileLock held;
    if (!refresh(held)) return;
    change(record_);
    nlohmann::ordered_json out = encode_(record_);
    for (auto it = raw_.begin(); it != raw_.end(); ++it) {
      if (!out.contains(it.key())) out[it.key()] = nlohmann::ordered_json(it.value());
    }
    raw_ = nlohmann::json(out);
    save(jsontext::Marshal(out));
  }

 private:
  // What one read of the file gave.
  struct parsed {
    nlohmann::json raw;
    Record record;
    base::Err decodeError;  // a member of the wrong type; the rest is read
    base::Err parseError;   // not a JSON object (nothing was taken)
  };

  // Reads bytes into a parsed value.
  class loader : public persistor::DataInterface {
   public:
    loader(const RecordStore& s, parsed& p) : s_(s), p_(p) {}
    std::string Marshal() const override { return jsontext::Marshal(s_.encode_(p_.record)); }
    base::Err Unmarshal(std::string_view bytes) override {
      p_ = parsed{};
      base::Result<nlohmann::json> v = jsontext::ParseLenient(bytes);
      if (!v.ok()) {
        p_.parseError = v.error();
      } else if (!v.value().is_object()) {
        p_.parseError = base::NewError("not a JSON object");
      } else {
        p_.raw = std::move(v.value());
        p_.decodeError = s_.decode_(p_.raw, p_.record);
        return p_.decodeError;
      }
      return p_.parseError;
    }

   private:
    const RecordStore& s_;
    parsed& p_;
  };

  class text : public persistor::DataInterface {
   public:
    explicit text(std::string t) : t_(std::move(t)) {}
    std::string Marshal() const override { return t_; }
    base::Err Unmarshal(std::string_view) override { return {}; }

   private:
    std::string t_;
  };

  // Pauses between reads of a file that did not parse: the host writes in
  // place, so its write may be under way.
  static constexpr int kReadAttempts = 6;

  static bool tooDeep(const base::Err& err) { return err.As<jsontext::NestingError>() != nullptr; }

  // Loads the file into p, reading again briefly while it does not parse.
  // False when the load failed and the handler was told.
  bool loadInto(parsed& p, persistor::LoadState& state) {
    std::chrono::milliseconds pause(1);
    for (int attempt = 1;; ++attempt) {
      loader l(*this, p);
      base::Result<persistor::Loaded> r = persistor_.Load(l);
      if (!r.ok()) {
        handler_(r.error());
        return false;
      }
      state = r.value().state;
      if (tooDeep(p.parseError)) {
        handler_(base::NewError(Path() + ": " + p.parseError.Message()));
        return false;
      }
      if (!p.parseError || attempt >= kReadAttempts) return true;
      std::this_thread::sleep_for(pause);
      pause *= 2;
    }
  }

  void ensureLoaded() {
    once_.Call([this] { load(); });
  }

  void load() {
    parsed p;
    persistor::LoadState state;
    if (!loadInto(p, state)) return;
    if (state == persistor::LoadState::kCreated) {
      raw_ = nlohmann::json(encode_(p.record));
      record_ = std::move(p.record);
      return;
    }
    // A file that could not be fully decoded stays as it is; the fields that
    // could be read are in the record, the rest keep their empty values.
    if (p.parseError) return;
    raw_ = std::move(p.raw);
    record_ = std::move(p.record);
  }

  // Takes the lock between this program's writers and reads the file again,
  // so that a change is applied to what the file holds now. False when no
  // write may happen; the handler has been told why.
  bool refresh(platform::FileLock& held) {
    if (!lockPath_.empty()) {
      std::string dir = platform::ParentPath(lockPath_);
      base::Err err = platform::MakeDirs(dir);
      base::Result<platform::FileLock> l =
          err ? base::Result<platform::FileLock>(err) : platform::FileLock::Acquire(lockPath_);
      if (!l.ok()) {
        handler_(l.error());
        return false;
      }
      held = std::move(l.value());
    }
    parsed p;
    persistor::LoadState state;
    if (!loadInto(p, state)) return false;
    if (p.parseError) {
      handler_(base::NewError(Path() + " is not a readable JSON object; it was left unchanged"));
      return false;
    }
    raw_ = state == persistor::LoadState::kCreated ? nlohmann::json(encode_(p.record)) : std::move(p.raw);
    record_ = std::move(p.record);
    return true;
  }

  void save(const std::string& content) {
    if (base::Err err = persistor_.Save(text(content))) handler_(err);
  }

  persistor::DiskPersistor persistor_;
  ErrorHandler handler_;
  Encode encode_;
  Decode decode_;
  std::string lockPath_;
  base::Once once_;
  std::shared_mutex mu_;
  Record record_;
  nlohmann::json raw_ = nlohmann::json::object();
};

}  // namespace recordstore
