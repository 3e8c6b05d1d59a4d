/*
 * Tests the embedded asset store against a table of gzip entries built at start-up: one good
 * entry, one truncated, one not gzip at all, one with a corrupted checksum, and one of zero
 * length. The tests check lookup with either path separator, the exact error texts, the per-asset
 * decompression counter, and Gunzip on a large input.
 */
#include "base/assets.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>

namespace {

std::string gzipped(const std::string& in) {
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  // 16 + MAX_WBITS asks zlib for a gzip header and trailer rather than the zlib wrapper.
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The 32 extra bytes cover the gzip header and trailer beyond deflateBound, so the single
  // Z_FINISH call below completes.
  std::string out(deflateBound(&zs, in.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

const std::string kText = "[{\"id\": \"OK\", \"translation\": \"OK\"}]";
const std::string kGood = gzipped(kText);
// The first half of a valid stream ends before the trailer.
const std::string kTruncated = kGood.substr(0, kGood.size() / 2);
const std::string kNotGzip = "plain text, not compressed";
const std::string kBadChecksum = [] {
  std::string s = kGood;
  // The gzip trailer is a 4-byte CRC-32 followed by a 4-byte length, so the byte at size - 8 is
  // the first byte of the CRC.
  s[s.size() - 8] ^= 0x55;  // the CRC-32 in the trailer
  return s;
}();

const unsigned char* bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// These globals are defined above the table in the same file, so they are initialised before the
// table takes their addresses.
const assets::EmbeddedAsset kTable[] = {
    {"dir/good.json", bytes(kGood), kGood.size()},
    {"dir/truncated.json", bytes(kTruncated), kTruncated.size()},
    {"dir/plain.json", bytes(kNotGzip), kNotGzip.size()},
    {"dir/checksum.json", bytes(kBadChecksum), kBadChecksum.size()},
    {"dir/empty.json", bytes(kGood), 0},
};

TEST(Assets, ReadsByNameWithEitherSeparatorAndReportsFailuresWithTheNameGiven) {
  struct Case {
    std::string name;
    std::string want;  // content, or the error text when wantErr
    bool wantErr;
  };
  // The outer message repeats the name as the caller wrote it, backslash included, while the inner
  // Read text uses the form with a forward slash. A bare "good.json" is not matched by file name
  // alone.
  const Case cases[] = {
      {"dir/good.json", kText, false},
      {"dir\\good.json", kText, false},
      {"dir/missing.json", "Asset dir/missing.json not found", true},
      {"dir\\missing.json", "Asset dir\\missing.json not found", true},
      {"good.json", "Asset good.json not found", true},
      {"dir/truncated.json",
       "Asset dir/truncated.json can't read by error: Read \"dir/truncated.json\": unexpected EOF", true},
      {"dir\\plain.json",
       "Asset dir\\plain.json can't read by error: Read \"dir/plain.json\": gzip: invalid header", true},
      {"dir/checksum.json",
       "Asset dir/checksum.json can't read by error: Read \"dir/checksum.json\": gzip: invalid checksum",
       true},
      {"dir/empty.json", "Asset dir/empty.json can't read by error: Read \"dir/empty.json\": EOF", true},
  };
  assets::Store store(kTable);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = store.Asset(c.name);
    if (c.wantErr) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.error().Message(), c.want);
    } else {
      ASSERT_TRUE(got.ok()) << got.error().Message();
      EXPECT_EQ(got.value(), c.want);
    }
  }
}

TEST(Assets, CountsDecompressionsPerAsset) {
  assets::Store store(kTable);
  // Two reads, one with each separator, count as 2 decompressions for one asset. The missing name
  // counts 0.
  EXPECT_EQ(store.Decompressions("dir/good.json"), 0u);
  (void)store.Asset("dir/good.json");
  (void)store.Asset("dir\\good.json");
  (void)store.Asset("dir/missing.json");
  EXPECT_EQ(store.Decompressions("dir/good.json"), 2u);
  EXPECT_EQ(store.Decompressions("dir/missing.json"), 0u);
  store.ResetCounters();
  EXPECT_EQ(store.Decompressions("dir/good.json"), 0u);
}

TEST(Assets, GunzipsLargeContentAcrossBufferBoundaries) {
  std::string big;
  // 20000 numbers of up to five digits plus commas make up to 120000 bytes of text.
  for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
  auto got = assets::Gunzip(gzipped(big));
  ASSERT_TRUE(got.ok()) << got.error().Message();
  EXPECT_EQ(got.value(), big);
}

}  // namespace
