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
// may catch the host's half-written file: such a read is retried briefly,
// while the file changed a moment ago, and never merged from. The file's
// policy (sharedfile::Policy) says how long each of these waits lasts.
#pragma once

#include <atomic>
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
#include "sdk/configuration/shared_file.h"

namespace recordstore {

using ErrorHandler = std::function<void(const base::Err&)>;

template <class Record>
class RecordStore {
 public:
  using Encode = nlohmann::ordered_json (*)(const Record&);
  using Decode = base::Err (*)(const nlohmann::json&, Record&);

  // The policy names the lock file that serialises writers among this
  // program's processes (none when empty), the waits and what a lock not
  // had in time costs. A file that is not a JSON object is always refused
  // here (the policy's kRefuse): the host's file is the host's to repair.
  RecordStore(std::string path, ErrorHandler handler, Encode encode, Decode decode,
              sharedfile::Policy policy = {})
      : persistor_(std::move(path)),
        handler_(std::move(handler)),
        encode_(encode),
        decode_(decode),
        policy_(std::move(policy)) {
    persistor_.SetHome(policy_.home);
  }

  const std::string& Path() const { return persistor_.Path(); }

  // Whether a change could be stored at all (the file, or its directory,
  // takes a write), for a change that cannot be made twice: asked before
  // it is made. The handler is told why not; false then.
  bool EnsureWritable() {
    base::Err err = platform::CheckNoForeignLinks(policy_.home, Path());
    if (!err) err = platform::CheckWritable(Path(), policy_.home);
    if (!err) return true;
    handler_(err);
    return false;
  }

  // Runs f on the record under the read lock, loading first if needed.
  template <class F>
  auto Read(F&& f) {
    std::shared_lock lock(mu_);
    ensureLoaded();
    return f(static_cast<const Record&>(record_));
  }

  // A change of some keys. apply sets them in the record and in raw; it may
  // run more than once, each time on the file as it stands then, so it only
  // sets values. It returns false when the file no longer holds what the
  // change was made for (another program replaced it meanwhile): nothing is
  // written then.
  struct Change {
    std::function<bool(Record&, nlohmann::json& raw)> apply;
    // Until when the save reads again a file that it finds empty or cut
    // short (its writer at work); none: the short wait of every read. For a
    // change that must not be lost, such as tokens that cannot be had twice.
    std::optional<std::chrono::steady_clock::time_point> readUntil = {};
  };

  enum class Outcome {
    kWritten,
    kUnchanged,   // decide wanted no change
    kBusy,        // another run held the lock for longer than the wait
    kSuperseded,  // the file changed so that the change no longer applied
    kFailed,      // the file could not be read or saved, or a change was asked
                  // for while decide ran; the handler was told
  };

  // Sets the keys that set sets and saves raw: every key of the file stays,
  // written in byte order.
  void WriteKeys(const std::function<void(Record&, nlohmann::json& raw)>& set) {
    UpdateKeys([&set](const Record&) {
      return std::optional<Change>(Change{[&set](Record& record, nlohmann::json& raw) {
        set(record, raw);
        return true;
      }});
    });
  }

  // Reads the file under the lock between this program's writers and asks
  // decide, with what the file holds, for the change to make (none: nothing
  // is written). decide may take long (a token request): the change is
  // applied to the file as it stands when the new one is put in place, and
  // the lock is held until then, so that runs of this program take turns.
  // decide runs without the store's own lock held: it may read the store;
  // a change of the store asked for from inside it is refused (the handler
  // is told). lockWait bounds the wait for the lock (zero or less: the
  // longest, sharedfile::kLongestLockWait). A lock that cannot be opened at
  // all (a directory this user may not write, a lock file of another
  // user's, a pipe) costs only the turn-taking: the save goes on.
  Outcome UpdateKeys(const std::function<std::optional<Change>(const Record&)>& decide,
                     std::chrono::milliseconds lockWait = {}) {
    if (reentered()) return Outcome::kFailed;
    platform::FileLock held;
    if (!takeTurn(held, lockWait)) return Outcome::kBusy;
    std::string readBytes;
    Record snapshot;
    {
      std::unique_lock lock(mu_);
      ensureLoaded();
      if (!refresh(readBytes)) return Outcome::kFailed;
      snapshot = record_;
    }
    std::optional<Change> change;
    {
      deciding_ = std::this_thread::get_id();
      struct reset {
        std::atomic<std::thread::id>& id;
        ~reset() { id = std::thread::id(); }
      } done{deciding_};
      change = decide(static_cast<const Record&>(snapshot));
    }
    if (!change) return Outcome::kUnchanged;
    std::unique_lock lock(mu_);
    persistor::ReadAgain patience = change->readUntil
                                        ? persistor::ReadAgain(Path(), *change->readUntil, policy_.waiter)
                                        : persistor::ReadAgain(Path(), policy_.tornReadWait, policy_.waiter);
    return publish(
        std::move(readBytes),
        [&change](Record& record, nlohmann::json& raw) -> std::optional<std::string> {
          if (!change->apply(record, raw)) return std::nullopt;
          return jsontext::Marshal(raw);
        },
        patience);
  }

  // Changes the record and saves it whole, in field order. Keys the record
  // does not know follow in byte order, so the host's own keys survive.
  void WriteRecord(const std::function<void(Record&)>& change) {
    if (reentered()) return;
    platform::FileLock held;
    if (!takeTurn(held, policy_.lockWait)) return;
    std::unique_lock lock(mu_);
    ensureLoaded();
    std::string readBytes;
    if (!refresh(readBytes)) return;
    persistor::ReadAgain patience(Path(), policy_.tornReadWait, policy_.waiter);
    publish(
        std::move(readBytes),
        [this, &change](Record& record, nlohmann::json& raw) -> std::optional<std::string> {
          change(record);
          nlohmann::ordered_json out = encode_(record);
          for (auto it = raw.begin(); it != raw.end(); ++it) {
            if (!out.contains(it.key())) out[it.key()] = nlohmann::ordered_json(it.value());
          }
          raw = nlohmann::json(out);
          return jsontext::Marshal(out);
        },
        patience);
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

  // False when another run held the lock all through the wait and the
  // policy gives the change up then.
  bool takeTurn(platform::FileLock& held, std::chrono::milliseconds wait) {
    return turns_.Take(held, wait) != sharedfile::Turns::Got::kTimedOut ||
           policy_.onLockTimeout == sharedfile::Policy::OnLockTimeout::kWriteWithout;
  }

  // A change asked for from inside decide would wait for the lock this
  // very change holds: refused, and the handler is told.
  bool reentered() {
    if (deciding_.load() != std::this_thread::get_id()) return false;
    handler_(
        base::NewError(Path() + ": a change was asked for while another change of it was being decided"));
    return true;
  }

  static bool tooDeep(const base::Err& err) { return err.As<jsontext::NestingError>() != nullptr; }

  // The error of a file that does not parse however long it is read again.
  base::Err unreadable() const {
    return base::NewError(Path() + " is not a readable JSON object; it was left unchanged");
  }

  // Reads the file into p with readOnce, again for a short while (as again
  // allows) as long as it does not parse: the host writes in place, so its
  // write may be under way. An error when the file cannot be read at all or
  // nests too deep; a file that still does not parse leaves its parse error
  // in p.
  base::Err readUntilParsed(parsed& p, persistor::ReadAgain& again,
                            const std::function<base::Err(parsed&)>& readOnce) {
    for (;;) {
      if (base::Err err = readOnce(p)) return err;
      if (tooDeep(p.parseError)) return base::NewError(Path() + ": " + p.parseError.Message());
      if (!p.parseError || !again.Pause()) {
        traceTornRead(again);
        return {};
      }
    }
  }

  void traceTornRead(const persistor::ReadAgain& again) const {
    if (again.Pauses() > 0) {
      sharedfile::TraceWait(Path() + " was found half-written and read again " +
                            std::to_string(again.Pauses()) + " times");
    }
  }

  // Loads the file into p, creating it when it is missing. False when the
  // load failed and the handler was told.
  bool loadInto(parsed& p, persistor::LoadState& state) {
    persistor::ReadAgain again(Path(), policy_.tornReadWait, policy_.waiter);
    base::Err err = readUntilParsed(p, again, [&](parsed& into) -> base::Err {
      loader l(*this, into);
      base::Result<persistor::Loaded> r = persistor_.Load(l);
      if (!r.ok()) return r.error();
      state = r.value().state;
      return {};
    });
    if (err) {
      handler_(err);
      return false;
    }
    return true;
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

  // Reads the file again, so that a change is applied to what it holds now;
  // readBytes receives its content. False when no write may happen; the
  // handler has been told why.
  bool refresh(std::string& readBytes) {
    parsed p;
    persistor::LoadState state;
    if (!loadInto(p, state)) return false;
    if (p.parseError) {
      handler_(unreadable());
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
  // as an empty record), again as long as it does not parse and again
  // allows.
  base::Err readNow(parsed& p, persistor::ReadAgain& again) {
    base::Err err = readUntilParsed(p, again, [&](parsed& into) -> base::Err {
      base::Result<std::string> content =
          platform::ReadFile(Path(), platform::kMaxFileSize, platform::FinalLink::kFollow, policy_.home);
      if (!content.ok()) {
        if (!platform::IsNotExist(content.error())) return content.error();
        into = parsed{};
        into.raw = nlohmann::json(encode_(into.record));
        return {};
      }
      // The outcome is kept in into: its parse error decides here, and a
      // decoding error travels with the record.
      (void)loader(*this, into).Unmarshal(content.value());
      return {};
    });
    if (err) return err;
    return p.parseError ? unreadable() : base::Err{};
  }

  // Saves what build makes of the record and raw. readBytes is the content
  // they were read from: right before the new file is put in place the file
  // is compared with it, and when someone wrote meanwhile, build runs again
  // on what they wrote (reading again as again allows while it finds the
  // file half-written). build gives nothing when the change no longer
  // applies; nothing is written then.
  Outcome publish(std::string readBytes,
                  const std::function<std::optional<std::string>(Record&, nlohmann::json&)>& build,
                  persistor::ReadAgain& again) {
    std::optional<std::string> content = build(record_, raw_);
    if (!content) return Outcome::kSuperseded;
    bool superseded = false;
    platform::Recheck recheck = [&]() -> base::Result<std::optional<std::string>> {
      parsed p;
      if (base::Err err = readNow(p, again)) return err;
      if (p.bytes == readBytes) return std::optional<std::string>();
      readBytes = std::move(p.bytes);
      raw_ = std::move(p.raw);
      record_ = std::move(p.record);
      std::optional<std::string> rebuilt = build(record_, raw_);
      if (!rebuilt) {
        superseded = true;
        return base::NewError("superseded");
      }
      return rebuilt;
    };
    platform::SaveReport report;
    report.allowInPlace = policy_.inPlaceWhenNoRename;
    base::Err err = persistor_.Save(text(*content), recheck, &report);
    if (report.rebuilds > 0) {
      sharedfile::TraceWait(Path() +
                            " changed while it was saved; the change was applied again to what it held (" +
                            std::to_string(report.rebuilds) + " times)");
    }
    if (err) {
      if (superseded) return Outcome::kSuperseded;
      handler_(err);
      return Outcome::kFailed;
    }
    if (report.wroteInPlace) {
      sharedfile::TraceWait(Path() + " was rewritten in place: no new file can be renamed over it");
    }
    if (report.lateSync)
      sharedfile::TraceWait("warning: " + report.lateSync.Message() + " (the file was saved)");
    return Outcome::kWritten;
  }

  persistor::DiskPersistor persistor_;
  ErrorHandler handler_;
  Encode encode_;
  Decode decode_;
  sharedfile::Policy policy_;
  sharedfile::Turns turns_{policy_};
  // The thread that runs decide, while it does.
  std::atomic<std::thread::id> deciding_{};
  base::Once once_;
  std::shared_mutex mu_;
  Record record_;
  nlohmann::json raw_ = nlohmann::json::object();
};

}  // namespace recordstore
