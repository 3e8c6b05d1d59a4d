// Files built into the executable, such as the message catalogs. They are held
// gzip-compressed and unpacked on every read, so a run pays only for the
// assets it actually opens.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace assets {

// One entry of a table written by the catalog generator at build time.
struct EmbeddedAsset {
  const char* name;  // with "/" separators
  const unsigned char* data;
  std::size_t size;
};

class Store {
 public:
  explicit Store(std::span<const EmbeddedAsset> entries) : entries_(entries) {}

  // The decompressed bytes of the named asset. Backslashes in the name count
  // as "/", so names built with the Windows path separator work too.
  base::Result<std::string> Asset(std::string_view name) const;

  std::vector<std::string> AssetNames() const;

  // How often the named asset was decompressed. Start-up cost depends on this
  // staying low, so tests check it.
  std::size_t Decompressions(std::string_view name) const;
  void ResetCounters();

 private:
  std::span<const EmbeddedAsset> entries_;
  mutable std::mutex mu_;
  mutable std::map<std::string, std::size_t, std::less<>> decompressions_;
};

// Unpacks one gzip member. Errors read like "unexpected EOF" or
// "gzip: invalid header".
base::Result<std::string> Gunzip(std::string_view data);

}  // namespace assets
