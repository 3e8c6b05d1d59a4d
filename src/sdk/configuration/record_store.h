// A JSON file shared with the host, held in memory twice: as a typed record
// and as the map of every key the file holds (raw), so that changes made here
// never drop keys that only the host knows. Loads on first use, guards its
// data with a reader-writer lock, and reports failures to an error handler
// (which may throw to end the run).
//
// Others write the file too (the host, other runs of this program), so a
// change is never written from what was loaded earlier: the file is read
// again under an advisory lock that runs of this program share, and only
// this change is applied to what it holds then. The host takes no lock: the
// file is checked once more right before the new one is renamed into place,
// and the change is applied again to what the host wrote meanwhile. A read
// may catch the host's half-written file: such a read is retried briefly
// and never merged from.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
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

  // A change of some keys: sets them in the record and in raw. It may be
  // applied more than once, each time to the file as it stands then, so it
  // only sets values.
  using Change = std::function<void(Record&, nlohmann::json& raw)>;

  enum class Outcome {
    kWritten,
    kUnchanged,  // decide wanted no change
    kBusy,       // another run held the lock for longer than the wait
    kFailed,     // the file could not be read or saved; the handler was told
  };

  // Sets the keys that change sets and saves raw: every key of the file
  // stays, written in byte order.
  void WriteKeys(const Change& change) {
    UpdateKeys([&change](const Record&) { return std::optional<Change>(change); });
  }

  // Reads the file under the lock between this program's writers and asks
  // decide, with what the file holds, for the change to make (none: nothing
  // is written). decide may take long (a token request): the change is
  // applied to the file as it stands when the new one is put in place, and
  // the lock is held until then, so that runs of this program take turns.
  // A lockWait other than zero bounds the wait for the lock.
  Outcome UpdateKeys(const std::function<std::optional<Change>(const Record&)>& decide,
                     std::chrono::milliseconds lockWait = {}) {
    std::unique_lock lock(mu_);
    ensureLoaded();
    platform::FileLock held;
    if (std::optional<Outcome> refused = takeLock(held, lockWait)) return *refused;
    std::string readBytes;
    if (!refresh(readBytes)) return Outcome::kFailed;
    std::optional<Change> change = decide(static_cast<const Record&>(record_));
    if (!change) return Outcome::kUnchanged;
    bool saved = publish(std::move(readBytes), [&change](Record& record, nlohmann::json& raw) {
      (*change)(record, raw);
      return jsontext::Marshal(raw);
    });
    return saved ? Outcome::kWritten : Outcome::kFailed;
  }

  // Changes the record and saves it whole, in field order. Keys the record
  // does not know follow in byte order, so the host's own keys survive.
  void WriteRecord(const std::function<void(Record&)>& change) {
    std::unique_lock lock(mu_);
    ensureLoaded();
    platform::FileLock held;
    if (takeLock(held, {})) return;
    std::string readBytes;
    if (!refresh(readBytes)) return;
    publish(std::move(readBytes), [this, &change](Record& record, nlohmann::json& raw) {
      change(record);
      nlohmann::ordered_json out = encode_(record);
      for (auto it = raw.begin(); it != raw.end(); ++it) {
        if (!out.contains(it.key())) out[it.key()] = nlohmann::ordered_json(it.value());
      }
      raw = nlohmann::json(out);
      return jsontext::Marshal(out);
    });
  }

 private:
  // What one read of the file gave.
  struct parsed {
    std::string bytes;  // the file's content as read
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
      p_.bytes = std::string(bytes);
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

  // Takes the lock between this program's writers (when there is one);
  // what stops the write when it could not be had.
  std::optional<Outcome> takeLock(platform::FileLock& held, std::chrono::milliseconds wait) {
    if (lockPath_.empty()) return std::nullopt;
    base::Err err = platform::MakeDirs(platform::ParentPath(lockPath_));
    base::Result<platform::FileLock> l =
        err ? base::Result<platform::FileLock>(err) : platform::FileLock::Acquire(lockPath_, wait);
    if (!l.ok()) {
      if (platform::IsTimedOut(l.error())) return Outcome::kBusy;
      handler_(l.error());
      return Outcome::kFailed;
    }
    held = std::move(l.value());
    return std::nullopt;
  }

  // Reads the file again, so that a change is applied to what it holds now;
  // readBytes receives its content. False when no write may happen; the
  // handler has been told why.
  bool refresh(std::string& readBytes) {
    parsed p;
    persistor::LoadState state;
    if (!loadInto(p, state)) return false;
    if (p.parseError) {
      handler_(base::NewError(Path() + " is not a readable JSON object; it was left unchanged"));
      return false;
    }
    if (state == persistor::LoadState::kCreated) {
      raw_ = nlohmann::json(encode_(p.record));
      readBytes = jsontext::Marshal(encode_(p.record));
    } else {
      raw_ = std::move(p.raw);
      readBytes = std::move(p.bytes);
    }
    record_ = std::move(p.record);
    return true;
  }

  // The file as it is now, read without creating it (a missing file reads
  // as an empty record), again briefly while it does not parse.
  base::Err readNow(parsed& p) {
    std::chrono::milliseconds pause(1);
    for (int attempt = 1;; ++attempt) {
      base::Result<std::string> content = platform::ReadFile(Path());
      if (!content.ok() && !platform::IsNotExist(content.error())) return content.error();
      if (!content.ok()) {
        p = parsed{};
        p.raw = nlohmann::json(encode_(p.record));
        return {};
      }
      // The outcome is kept in p: its parse error decides here, and a
      // decoding error travels with the record.
      (void)loader(*this, p).Unmarshal(content.value());
      if (tooDeep(p.parseError)) return base::NewError(Path() + ": " + p.parseError.Message());
      if (!p.parseError) return {};
      if (attempt >= kReadAttempts) {
        return base::NewError(Path() + " is not a readable JSON object; it was left unchanged");
      }
      std::this_thread::sleep_for(pause);
      pause *= 2;
    }
  }

  // Saves what build makes of the record and raw. readBytes is the content
  // they were read from: right before the new file is put in place the file
  // is compared with it, and when someone wrote meanwhile, build runs again
  // on what they wrote. False when the save failed; the handler was told.
  bool publish(std::string readBytes, const std::function<std::string(Record&, nlohmann::json&)>& build) {
    std::string content = build(record_, raw_);
    platform::Recheck recheck = [&]() -> base::Result<std::optional<std::string>> {
      parsed p;
      if (base::Err err = readNow(p)) return err;
      if (p.bytes == readBytes) return std::optional<std::string>();
      readBytes = std::move(p.bytes);
      raw_ = std::move(p.raw);
      record_ = std::move(p.record);
      return std::optional<std::string>(build(record_, raw_));
    };
    if (base::Err err = persistor_.Save(text(content), recheck)) {
      handler_(err);
      return false;
    }
    return true;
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
