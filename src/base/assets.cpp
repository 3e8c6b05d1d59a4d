#include "base/assets.h"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/render.h"

namespace assets {

namespace {

std::string gzipErrorText(const char* msg) {
  std::string_view m = msg != nullptr ? msg : "";
  if (m == "incorrect header check" || m == "unknown compression method" || m == "unknown header flags set") {
    return "gzip: invalid header";
  }
  if (m == "incorrect data check" || m == "incorrect length check") return "gzip: invalid checksum";
  return fmt::format("gzip: {}", m.empty() ? "corrupt input" : m);
}

}  // namespace

base::Result<std::string> Gunzip(std::string_view data) {
  if (data.empty()) return base::NewError("EOF");
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  // 16 + MAX_WBITS: accept the gzip wrapper only, not raw zlib data.
  if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
    return base::NewError("gzip: cannot initialise decompressor");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(buf, sizeof buf - zs.avail_out);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) {
      inflateEnd(&zs);
      return base::NewError("unexpected EOF");
    }
    if (rc != Z_OK) {
      std::string text = gzipErrorText(zs.msg);
      inflateEnd(&zs);
      return base::NewError(text);
    }
  }
  inflateEnd(&zs);
  return out;
}

base::Result<std::string> Store::Asset(std::string_view name) const {
  std::string canonical(name);
  std::replace(canonical.begin(), canonical.end(), '\\', '/');
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const EmbeddedAsset& e) { return canonical == e.name; });
  if (it == entries_.end()) return base::NewError(fmt::format("Asset {} not found", name));
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto c = decompressions_.find(canonical);
    if (c == decompressions_.end()) {
      decompressions_.emplace(canonical, 1);
    } else {
      ++c->second;
    }
  }
  auto bytes = Gunzip(std::string_view(reinterpret_cast<const char*>(it->data), it->size));
  if (!bytes.ok()) {
    std::string readErr = fmt::format("Read {}: {}", render::Quote(it->name), bytes.error().Message());
    return base::NewError(fmt::format("Asset {} can't read by error: {}", name, readErr));
  }
  return bytes;
}

std::vector<std::string> Store::AssetNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.emplace_back(e.name);
  return names;
}

std::size_t Store::Decompressions(std::string_view name) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = decompressions_.find(name);
  return it == decompressions_.end() ? 0 : it->second;
}

void Store::ResetCounters() {
  std::lock_guard<std::mutex> lock(mu_);
  decompressions_.clear();
}

}  // namespace assets
