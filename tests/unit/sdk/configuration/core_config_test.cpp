/*
 * Tests the host configuration store against real files in a temporary directory. The file is
 * loaded lazily on the first question and is never rewritten by reads. Readers tolerate
 * wrong-typed, undecodable or overflowing values field by field. Every write reads the file again
 * and applies only its own change to what it holds at that moment, and refuses to write over
 * content that is not a readable JSON object. Token refreshes through UpdateIAMTokens run on a
 * fake clock to show how long a save waits for a torn file. The last tests cover claim parsing in
 * NewIAMTokenInfo and the store readers built on it.
 */
#include "sdk/configuration/core_config.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/json_text.h"
#include "sdk/configuration/iam_token_info.h"
#include "support/fake_time.h"
#include "support/test_support.h"
#include "unit/sdk/configuration/core_config_fixture.h"

namespace {

using nlohmann::json;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using namespace coreconfigtest;

// Builds a three-part token: a fixed header, the claims in URL-safe base64, and the literal "sig".
// The readers below accept that signature text, so the signature does not affect what they return.
std::string token(const std::string& claims) {
  return "Bearer eyJhbGciOiJub25lIn0." + base64::URLEncode(claims) + ".sig";
}

TEST(CoreConfig, MissingFileIsCreatedWithTheEmptyRecord) {
  TempDir tmp;
  Recorder rec;
  auto store = storeAt(tmp, rec);
  // Constructing the store touches no file. The directory appears only once IsLoggedIn asks its
  // first question.
  EXPECT_FALSE(std::filesystem::exists(tmp.Join("home"))) << "nothing is read before the first question";
  EXPECT_FALSE(store->IsLoggedIn());
  // The created file holds exactly kEmptyRecord, byte for byte.
  EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), kEmptyRecord);
  EXPECT_TRUE(rec.errors.empty());
}

TEST(CoreConfig, ReadersTakeTheFileValues) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"), kLoggedIn);
  Recorder rec;
  auto store = storeAt(tmp, rec);
  EXPECT_EQ(store->CurrentRegion().Name, "nb-south");
  EXPECT_EQ(store->IAMToken(), "Bearer old");
  EXPECT_EQ(store->Locale(), "de_DE");
  EXPECT_EQ(store->HTTPTimeout(), 30);
  EXPECT_EQ(store->CurrentAccount().GUID, "acc");
  EXPECT_TRUE(store->IsLoggedIn());
  // After several reads the bytes are still identical to what was written, so loading never
  // normalises the file.
  EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), kLoggedIn) << "reading never rewrites";
}

// Two token writes on a file with unknown keys must keep every key and sort them by byte value.
TEST(CoreConfig, TokenWriteBackKeepsEveryKeyInByteOrder) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"), kLoggedIn);
  Recorder rec;
  auto store = storeAt(tmp, rec);
  store->SetIAMToken("Bearer new");
  store->SetIAMRefreshToken("new-refresh");
  EXPECT_TRUE(rec.errors.empty());
  EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), R"({
  "AUnknown": 21600000000000,
  "Account": {
    "Extra": 1,
    "GUID": "acc"
  },
  "HTTPTimeout": 30,
  "IAMRefreshToken": "new-refresh",
  "IAMToken": "Bearer new",
  "Locale": "de_DE",
  "Region": "nb-south",
  "RegionID": "nb-south",
  "_private": true,
  "zUnknown": {
    "nested": [
      1,
      2.5,
      "\u003c\u0026\u003e"
    ]
  },
  "Ärger": null
})");
  EXPECT_EQ(store->IAMToken(), "Bearer new");
}

// The first three contents cannot be read as a JSON object. The last two parse, but have fields of
// the wrong type.
TEST(CoreConfig, UnreadableContentIsNeverReplaced) {
  struct Case {
    const char* name;
    std::string content;
    bool tokenWriteAllowed;
  };
  const Case cases[] = {
      {"not JSON", "{\"IAMToken\": \"Bearer x\", oops", false},
      {"a JSON array", "[1, 2]", false},
      {"empty file", "", false},
      {"wrong-typed field", R"({"HTTPTimeout": "30", "Locale": "fr_FR", "IAMToken": "Bearer x", "Keep": 1})",
       true},
      {"wrong-typed nested field", R"({"Account": {"GUID": 7, "Name": "n"}, "Locale": "fr_FR"})", true},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    WriteFile(tmp.Join("home/config.json"), c.content);
    Recorder rec;
    auto store = storeAt(tmp, rec);
    // These two reads force the load. The load itself reports nothing and leaves the bytes as they
    // were.
    store->Locale();
    store->IsLoggedIn();
    EXPECT_TRUE(rec.errors.empty()) << c.name;
    EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), c.content) << c.name << ": loading keeps the bytes";

    // The token write splits the cases. Over unreadable content it is refused with exactly one
    // "left unchanged" error. Over a parseable object it goes through.
    store->SetIAMToken("Bearer new");
    if (c.tokenWriteAllowed) {
      EXPECT_TRUE(rec.errors.empty()) << c.name;
      json after = json::parse(ReadFile(tmp.Join("home/config.json")));
      // The expected value is the original with only IAMToken replaced, compared as JSON values,
      // so key order and spacing do not matter. The string "30" and GUID 7 survive untouched.
      json before = json::parse(c.content);
      before["IAMToken"] = "Bearer new";
      EXPECT_EQ(after, before) << c.name << ": the wrong-typed value itself is kept as well";
    } else {
      ASSERT_EQ(rec.errors.size(), 1u) << c.name;
      EXPECT_NE(rec.errors[0].find("left unchanged"), std::string::npos) << rec.errors[0];
      EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), c.content) << c.name;
    }
  }
}

// Each wrong-typed field reads as empty or zero while its siblings still load. HTTPTimeout "30"
// gives 0, GUID 7 gives "" next to Name "n", and SSLDisabled 1 gives false.
TEST(CoreConfig, WrongTypedFieldStaysEmptyAndTheRestIsRead) {
  TempDir tmp;
  WriteFile(
      tmp.Join("home/config.json"),
      R"({"HTTPTimeout": "30", "Locale": "fr_FR", "Account": {"GUID": 7, "Name": "n"}, "SSLDisabled": 1})");
  Recorder rec;
  auto store = storeAt(tmp, rec);
  EXPECT_EQ(store->HTTPTimeout(), 0);
  EXPECT_EQ(store->Locale(), "fr_FR");
  EXPECT_EQ(store->CurrentAccount().GUID, "");
  EXPECT_EQ(store->CurrentAccount().Name, "n");
  EXPECT_FALSE(store->IsSSLDisabled());
}

TEST(CoreConfig, WholeRecordWritesStampTheVersionAndKeepUnknownKeys) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"), R"({"zz": 1, "Locale": "de_DE", "Trace": "true"})");
  Recorder rec;
  auto store = storeAt(tmp, rec);
  // SetRegion writes the whole record. Every record field is written, with the expected SDKVersion
  // stamped, and unknown keys such as "zz" are kept.
  store->SetRegion({"nb-eu", "nb-eu-name"});
  std::string text = ReadFile(tmp.Join("home/config.json"));
  json written = json::parse(text);
  EXPECT_EQ(written["SDKVersion"], "0.4.0");
  EXPECT_EQ(written["RegionID"], "nb-eu");
  EXPECT_EQ(written["Region"], "nb-eu-name");
  EXPECT_EQ(written["Locale"], "de_DE");
  EXPECT_EQ(written["zz"], 1);
  // Record fields first, in their own order; the unknown key after them.
  EXPECT_LT(text.find("\"APIEndpoint\""), text.find("\"Region\""));
  // UpdateNotificationInterval is the last field of the record, so finding "zz" after it shows
  // that unknown keys follow all record fields.
  EXPECT_LT(text.find("\"UpdateNotificationInterval\""), text.find("\"zz\""));
  // The Cloud Foundry store is touched only by the writers that set both.
  EXPECT_FALSE(std::filesystem::exists(tmp.Join("home/.cf/config.json")));
  // SetLocale, unlike SetRegion, also writes the Cloud Foundry file and creates it.
  store->SetLocale("fr_FR");
  EXPECT_EQ(json::parse(ReadFile(tmp.Join("home/.cf/config.json")))["Locale"], "fr_FR");
  // ClearSession empties the token that the store then answers with.
  store->ClearSession();
  EXPECT_EQ(store->IAMToken(), "");
  EXPECT_TRUE(rec.errors.empty());
}

// One bad byte or a lone surrogate (say in the account's name) must not hide
// the rest of the file: the user would appear logged out.
TEST(CoreConfig, UnreadableTextInOneValueKeepsEveryOtherField) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"),
            "{\"Account\": {\"GUID\": \"acc\", \"Name\": \"Jos\xe9\"}, \"Owner\": \"\\ud800\", "
            "\"IAMToken\": \"Bearer t\", \"Locale\": \"fr_FR\", \"APIEndpoint\": \"https://api.example\", "
            "\"Huge\": 1e999}");
  Recorder rec;
  auto store = storeAt(tmp, rec);
  EXPECT_EQ(store->IAMToken(), "Bearer t");
  EXPECT_EQ(store->Locale(), "fr_FR");
  EXPECT_EQ(store->APIEndpoint(), "https://api.example");
  EXPECT_EQ(store->CurrentAccount().GUID, "acc");
  // The invalid byte is replaced with U+FFFD, whose UTF-8 bytes are EF BF BD.
  EXPECT_EQ(store->CurrentAccount().Name, "Jos\xEF\xBF\xBD");
  // The streamed errors[0] is evaluated only when the check fails, that is, when the list is not
  // empty.
  EXPECT_TRUE(rec.errors.empty()) << rec.errors[0];
}

// The host (or another run) changes the file between our load and our
// write: the write applies only our change to what the file holds then.
TEST(CoreConfig, WritesApplyOnlyTheirChangeToTheFileAsItIsNow) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"), kLoggedIn);
  Recorder rec;
  auto store = storeAt(tmp, rec);
  // This read loads the file before the host's change below.
  ASSERT_EQ(store->CurrentRegion().Name, "nb-south");
  json changed = json::parse(kLoggedIn);
  changed["Region"] = "nb-eu";
  changed["HostAdded"] = 1;
  // Simulates the host: Region changes and a key unknown to the store appears after the load.
  WriteFile(tmp.Join("home/config.json"), changed.dump());

  // The token write reads the file again and changes only the two token keys, so the host's Region
  // and HostAdded survive.
  store->SetIAMTokens("Bearer new", "new-refresh");
  json after = json::parse(ReadFile(tmp.Join("home/config.json")));
  EXPECT_EQ(after["Region"], "nb-eu");
  EXPECT_EQ(after["HostAdded"], 1);
  EXPECT_EQ(after["IAMToken"], "Bearer new");
  EXPECT_EQ(after["IAMRefreshToken"], "new-refresh");
  // Later reads come from the content just written, not from the first load.
  EXPECT_EQ(store->CurrentRegion().Name, "nb-eu") << "the store answers with what it wrote";

  changed = after;
  changed["RegionID"] = "nb-eu-1";
  WriteFile(tmp.Join("home/config.json"), changed.dump());
  // A whole-record write follows the same rule: the RegionID the host changed survives alongside
  // the new Locale and the earlier token.
  store->SetLocale("ja_JP");  // a whole-record write
  after = json::parse(ReadFile(tmp.Join("home/config.json")));
  EXPECT_EQ(after["RegionID"], "nb-eu-1");
  EXPECT_EQ(after["Locale"], "ja_JP");
  EXPECT_EQ(after["IAMToken"], "Bearer new");
  EXPECT_TRUE(rec.errors.empty());
}

// New tokens are fetched between the read that decides on them and the
// save: what the host writes meanwhile (a new region, a key of its own) is
// kept, and the tokens go into the file as the host left it.
TEST(CoreConfig, HostChangesMadeWhileTokensAreFetchedStay) {
  TempDir tmp;
  const std::string path = tmp.Join("home/config.json");
  WriteFile(path, kLoggedIn);
  Recorder rec;
  auto store = storeAt(tmp, rec);
  json changed = json::parse(kLoggedIn);
  changed["Region"] = "nb-eu";
  changed["HostAdded"] = "during the request";
  using Issued = coreconfig::ReadWriter::IssuedTokens;
  // UpdateIAMTokens passes the callback the session as it reads it now. The callback returns the
  // issued tokens and a deadline, here left empty, and the store saves them.
  auto stored =
      store->UpdateIAMTokens([&](const coreconfig::ReadWriter::Session& s) -> std::optional<Issued> {
        EXPECT_EQ(s.Token, "Bearer old");
        EXPECT_EQ(s.RefreshToken, "old-refresh");
        EXPECT_EQ(s.AccountGUID, "acc");
        // The host writes in place while the token request is out.
        std::ofstream(path, std::ios::trunc) << changed.dump(2);
        return Issued{"Bearer new", "new-refresh", {}};
      });
  ASSERT_TRUE(stored.ok()) << stored.error().Message();
  // On success the result carries the token pair that was stored.
  EXPECT_EQ(stored.value(), std::make_pair(std::string("Bearer new"), std::string("new-refresh")));
  json want = changed;
  want["IAMToken"] = "Bearer new";
  want["IAMRefreshToken"] = "new-refresh";
  // The saved file is the host's new content plus the two tokens, nothing taken from the earlier
  // read.
  EXPECT_EQ(json::parse(ReadFile(path)), want);
  EXPECT_EQ(store->CurrentRegion().Name, "nb-eu");
  EXPECT_TRUE(rec.errors.empty());
}

// The host truncates its file and writes it again 1.2 s later while new
// tokens are on their way. The token service issues them once: their save
// reads the file again until their deadline and keeps them; a save of
// nothing so precious gives up after a short wait, as any read does. On
// the fake clock: the host's write lands when the reads have waited 1.2 s.
TEST(CoreConfig, FreshTokensOutwaitAHostThatIsRewritingItsFile) {
  TempDir tmp;
  const std::string path = tmp.Join("home/config.json");
  using Issued = coreconfig::ReadWriter::IssuedTokens;
  // Two rounds. A deadline of 5000 ms lets the save outwait the host's rewrite at 1200 ms. A
  // deadline of 0 leaves only the ordinary short wait.
  for (auto wait : {std::chrono::milliseconds(5000), std::chrono::milliseconds(0)}) {
    SCOPED_TRACE(wait.count());
    // Each round restores the logged-in file and uses a new fake clock, so the first round's host
    // write cannot affect the second.
    WriteFile(path, kLoggedIn);
    Recorder rec;
    testsupport::FakeTime time;
    base::Waiter waiter = time.Waiter();
    auto store = coreconfig::NewCoreConfigFromPath(path, tmp.Join("home/.cf/config.json"), rec.Handler(), {},
                                                   persistor::kTornReadWait, waiter);
    time.At(std::chrono::milliseconds(1200), [&] { std::ofstream(path, std::ios::trunc) << kLoggedIn; });
    auto stored =
        store->UpdateIAMTokens([&](const coreconfig::ReadWriter::Session&) -> std::optional<Issued> {
          // The callback truncates the file, leaving it empty as a host does mid-write, before
          // returning the tokens with their deadline.
          std::ofstream(path, std::ios::trunc).flush();
          return Issued{"Bearer new", "new-refresh", waiter.Now() + wait};
        });
    // With the long deadline the save keeps reading until the host's write at 1200 ms, then merges
    // the tokens into that content.
    if (wait.count() > 0) {
      ASSERT_TRUE(stored.ok()) << stored.error().Message();
      EXPECT_TRUE(rec.errors.empty());
      json want = json::parse(kLoggedIn);
      want["IAMToken"] = "Bearer new";
      want["IAMRefreshToken"] = "new-refresh";
      EXPECT_EQ(json::parse(ReadFile(path)), want);
    } else {
      ASSERT_EQ(rec.errors.size(), 1u);
      // With no deadline the save gives up before the host's write lands, reports the file as
      // unreadable, and writes nothing.
      EXPECT_EQ(rec.errors[0], path + " is not a readable JSON object; it was left unchanged");
      // Nothing was written: the file is as the host left it, mid-write.
      EXPECT_EQ(ReadFile(path), "");
    }
  }
}

// A run that starts while the host rewrites its file in place finds it
// empty: it reads again for a moment before it takes the file as it is (an
// empty record), so it goes on logged in; a file that stays cut costs no
// more than that moment.
TEST(CoreConfig, AFileFoundEmptyAtStartIsReadAgainForAMoment) {
  TempDir tmp;
  const std::string path = tmp.Join("home/config.json");
  // Each store gets its own fake clock so the time it slept can be measured separately.
  auto storeOn = [&](Recorder& rec, testsupport::FakeTime& time) {
    return coreconfig::NewCoreConfigFromPath(path, tmp.Join("home/.cf/config.json"), rec.Handler(), {},
                                             persistor::kTornReadWait, time.Waiter());
  };
  WriteFile(path, "");
  Recorder rec;
  testsupport::FakeTime time;
  // The file is empty at the start and becomes whole at 200 ms on the fake clock. The store must
  // keep reading until then.
  time.At(std::chrono::milliseconds(200), [&] { std::ofstream(path, std::ios::trunc) << kLoggedIn; });
  auto store = storeOn(rec, time);
  EXPECT_EQ(store->IAMToken(), "Bearer old");
  // The store slept at least until the write landed.
  EXPECT_GE(time.Slept(), std::chrono::milliseconds(200));

  // A 40-byte prefix of the logged-in file, which never becomes whole.
  const std::string cut = std::string(kLoggedIn).substr(0, 40);
  WriteFile(path, cut);
  testsupport::FakeTime cutTime;
  auto again = storeOn(rec, cutTime);
  EXPECT_EQ(again->IAMToken(), "");
  // The store waits exactly kTornReadWait, then takes the file as an empty record. That is why the
  // token is "" and no error is recorded, while the cut bytes stay on disk.
  EXPECT_EQ(cutTime.Slept(), persistor::kTornReadWait);
  EXPECT_EQ(ReadFile(path), cut);
  EXPECT_TRUE(rec.errors.empty());
}

// The host writes in place, so a read may find its file half-written. That
// read is never merged from: the write is refused and the store still
// answers with what it knew.
TEST(CoreConfig, HalfWrittenFileIsNeverMergedFrom) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"), kLoggedIn);
  Recorder rec;
  auto store = storeAt(tmp, rec);
  // This read loads the whole file before it is cut.
  ASSERT_EQ(store->IAMToken(), "Bearer old");
  // A 60-byte prefix stands for a file the host is still writing.
  const std::string half = std::string(kLoggedIn).substr(0, 60);
  WriteFile(tmp.Join("home/config.json"), half);
  // The write reads the cut file, fails to parse it, and refuses to merge. The file keeps its cut
  // bytes and the store keeps answering from its earlier load.
  store->SetIAMToken("Bearer new");
  ASSERT_EQ(rec.errors.size(), 1u);
  EXPECT_EQ(rec.errors[0],
            tmp.Join("home/config.json") + " is not a readable JSON object; it was left unchanged");
  EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), half);
  EXPECT_EQ(store->IAMToken(), "Bearer old");
  EXPECT_EQ(store->CurrentRegion().Name, "nb-south");
}

TEST(CoreConfig, NumbersAreWrittenBackInTheirShortestForm) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"),
            R"({"A": 1e23, "B": -0, "C": 0.1, "D": 21600000000000, "E": 1.5e-7, "HTTPTimeout": -0})");
  Recorder rec;
  auto store = storeAt(tmp, rec);
  // HTTPTimeout reads -0 as 0, yet the key is written back as -0. The token write touches only
  // IAMToken, so the other values keep their parsed form.
  EXPECT_EQ(store->HTTPTimeout(), 0);
  store->SetIAMToken("t");
  EXPECT_TRUE(rec.errors.empty()) << rec.errors[0];
  EXPECT_EQ(ReadFile(tmp.Join("home/config.json")), R"({
  "A": 1e+23,
  "B": -0,
  "C": 0.1,
  "D": 21600000000000,
  "E": 1.5e-7,
  "HTTPTimeout": -0,
  "IAMToken": "t"
})");
}

TEST(CoreConfig, TooDeeplyNestedFileIsNamedInTheError) {
  TempDir tmp;
  const std::string path = tmp.Join("config.json");
  // 100000 nested arrays. The load fails with an error that names the file and the depth bound.
  WriteFile(path, std::string(100000, '[') + std::string(100000, ']'));
  Recorder rec;
  auto store = coreconfig::NewCoreConfigFromPath(path, tmp.Join("cf.json"), rec.Handler());
  EXPECT_FALSE(store->IsLoggedIn());
  ASSERT_FALSE(rec.errors.empty());
  EXPECT_EQ(rec.errors[0], path + ": nested deeper than 1000 levels");
}

TEST(CoreConfig, PluginReposMatchIgnoringCase) {
  TempDir tmp;
  WriteFile(tmp.Join("home/config.json"),
            R"({"PluginRepos": [{"Name": "Main", "URL": "u1"}, {"Name": "main", "URL": "u2"}]})");
  Recorder rec;
  auto store = storeAt(tmp, rec);
  // Two repos differ only in the case of their names. Lookup by any casing returns the first,
  // "u1".
  ASSERT_TRUE(store->PluginRepo("MAIN").has_value());
  EXPECT_EQ(store->PluginRepo("MAIN")->URL, "u1");
  EXPECT_FALSE(store->PluginRepo("other").has_value());
  // Removal by a mixed-case name drops only the first match, so "u2" remains.
  store->UnsetPluginRepo("mAiN");
  ASSERT_EQ(store->PluginRepos().size(), 1u);
  EXPECT_EQ(store->PluginRepos()[0].URL, "u2");
}

TEST(IAMTokenInfo, ClaimsComeFromTheTokenPayload) {
  const std::string full = token(
      R"({"iam_id": "nimbraid-1", "email": "ann@example.com", "sub": "ann", "sub_type": "ServiceId",
          "account": {"bss": "b1", "ims": "i1", "valid": true}, "exp": 1700000000, "iat": 1699990000})");
  // Every claim is read from the payload: the ID, the email, the account fields and the two
  // integer times.
  coreconfig::IAMTokenInfo info = coreconfig::NewIAMTokenInfo(full);
  EXPECT_EQ(info.IAMID, "nimbraid-1");
  EXPECT_EQ(info.Email, "ann@example.com");
  EXPECT_EQ(info.Accounts.IMS, "i1");
  EXPECT_TRUE(info.Accounts.Valid);
  EXPECT_EQ(info.Expiry, 1700000000);
  EXPECT_EQ(info.IssueAt, 1699990000);
  // 999 arrays inside the payload object make 1000 levels and still parse, so Email is read. The
  // 1000 arrays below make 1001 levels and empty the whole result.
  EXPECT_EQ(coreconfig::NewIAMTokenInfo(
                token(R"({"email": "x", "x": )" + std::string(999, '[') + std::string(999, ']') + "}"))
                .Email,
            "x");

  struct Case {
    const char* name;
    std::string token;
  };
  // Each malformed token gives an info whose Email is empty. One bad claim, such as "exp": "soon"
  // or 1.5, empties every claim, not just that one.
  const Case empty[] = {
      {"fewer than three parts", "Bearer abc.def"},
      {"payload not base64url", "a.b+c/.d"},
      {"payload not JSON", "a." + base64::URLEncode("nope") + ".c"},
      {"claim of the wrong type", token(R"({"email": "x", "exp": "soon"})")},
      {"fractional time", token(R"({"email": "x", "exp": 1.5})")},
      {"account of the wrong type", token(R"({"email": "x", "account": "a1"})")},
      {"nested past the bound",
       token(R"({"email": "x", "x": )" + std::string(1000, '[') + std::string(1000, ']') + "}")},
  };
  for (const auto& c : empty) EXPECT_EQ(coreconfig::NewIAMTokenInfo(c.token).Email, "") << c.name;
}

TEST(IAMTokenInfo, StoreReadersDeriveFromClaims) {
  struct Case {
    std::string claims;
    std::string display;
    bool serviceID;
  };
  // The display text prefers the email and falls back to sub. A service ID needs sub_type to be
  // exactly "ServiceId", so the lower-case form and the one with a trailing space do not count.
  const Case cases[] = {
      {R"({"email": "ann@example.com", "sub": "ann", "sub_type": "ServiceId"})", "ann@example.com", true},
      {R"({"sub": "svc", "sub_type": "serviceid"})", "svc", false},
      {R"({"sub_type": "ServiceId "})", "", false},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    WriteFile(tmp.Join("home/config.json"), json{{"IAMToken", token(c.claims)}}.dump());
    Recorder rec;
    auto store = storeAt(tmp, rec);
    EXPECT_EQ(store->UserDisplayText(), c.display) << c.claims;
    EXPECT_EQ(store->IsLoggedInWithServiceID(), c.serviceID) << c.claims;
  }
  TempDir tmp;
  // A token with no dots still counts as logged in, but yields no claims: the ID and the display
  // text are empty.
  WriteFile(tmp.Join("home/config.json"), R"({"IAMToken": "Bearer no-dots"})");
  Recorder rec;
  auto store = storeAt(tmp, rec);
  EXPECT_TRUE(store->IsLoggedIn());
  EXPECT_EQ(store->IAMID(), "");
  EXPECT_EQ(store->UserDisplayText(), "");
}

}  // namespace
