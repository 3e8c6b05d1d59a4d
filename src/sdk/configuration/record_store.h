// A JSON file shared with the host, held in memory twice: as a typed record
// and as the map of every key the file holds (raw), so that changes made here
// never drop keys that only the host knows. Loads on first use, guards its
// data with a reader-writer lock, and reports failures to an error handler
// (which may throw to end the run).
#pragma once

#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "base/json_text.h"
#include "sdk/configuration/persistor.h"

namespace recordstore {

using ErrorHandler = std::function<void(const base::Err&)>;

template <class Record>
class RecordStore {
 public:
  using Encode = nlohmann::ordered_json (*)(const Record&);
  using Decode = base::Err (*)(const nlohmann::json&, Record&);

  RecordStore(std::string path, ErrorHandler handler, Encode encode, Decode decode)
      : persistor_(std::move(path)), handler_(std::move(handler)), encode_(encode), decode_(decode) {}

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
    std::unique_lock lock(mu_);
    ensureLoaded();
    change(record_, raw_);
    save(jsontext::Marshal(raw_));
  }

  // Changes the record and saves it whole, in field order. Keys the record
  // does not know follow in byte order, so the host's own keys survive.
  void WriteRecord(const std::function<void(Record&)>& change) {
    std::unique_lock lock(mu_);
    ensureLoaded();
    change(record_);
    nlohmann::ordered_json out = encode_(record_);
    for (auto it = raw_.begin(); it != raw_.end(); ++it) {
      if (!out.contains(it.key())) out[it.key()] = nlohmann::ordered_json(it.value());
    }
    if (rawReadable_) raw_ = nlohmann::json(out);
    save(jsontext::Marshal(out));
  }

 private:
  // Fills record and raw from the file; writes the record when the file is
  // missing.
  class loader : public persistor::DataInterface {
   public:
    explicit loader(RecordStore& s) : s_(s) {}
    std::string Marshal() const override { return jsontext::Marshal(s_.encode_(s_.record_)); }
    base::Err Unmarshal(std::string_view bytes) override {
      std::optional<nlohmann::json> v = jsontext::Parse(bytes);
      if (!v) return base::NewError("not valid JSON");
      if (!v->is_object()) return base::NewError("not a JSON object");
      s_.raw_ = std::move(*v);
      s_.rawReadable_ = true;
      return s_.decode_(s_.raw_, s_.record_);
    }

   private:
    RecordStore& s_;
  };

  class text : public persistor::DataInterface {
   public:
    explicit text(std::string t) : t_(std::move(t)) {}
    std::string Marshal() const override { return t_; }
    base::Err Unmarshal(std::string_view) override { return {}; }

   private:
    std::string t_;
  };

  void ensureLoaded() {
    std::call_once(once_, [this] { load(); });
  }

  void load() {
    // Until the file has been read as a JSON object there is nothing safe to
    // merge a change into.
    rawReadable_ = false;
    loader l(*this);
    base::Result<persistor::Loaded> r = persistor_.Load(l);
    if (!r.ok()) {
      handler_(r.error());
      return;
    }
    if (r.value().state == persistor::LoadState::kCreated) {
      raw_ = nlohmann::json(encode_(record_));
      rawReadable_ = true;
    }
    // A file that could not be fully decoded stays as it is; the fields that
    // could be read are in the record, the rest keep their empty values.
  }

  void save(const std::string& content) {
    if (!rawReadable_) {
      handler_(base::NewError(Path() + " is not a readable JSON object; it was left unchanged"));
      return;
    }
    if (base::Err err = persistor_.Save(text(content))) handler_(err);
  }

  persistor::DiskPersistor persistor_;
  ErrorHandler handler_;
  Encode encode_;
  Decode decode_;
  std::once_flag once_;
  std::shared_mutex mu_;
  Record record_;
  nlohmann::json raw_ = nlohmann::json::object();
  bool rawReadable_ = false;
};

}  // namespace recordstore
