/*
 * Tests for jsonread, which fills a caller's variables from a parsed JSON object. ReadRecord hands
 * a Fields object to a callback that names each member with its type and its target, and Record
 * opens a nested Fields for an inner object. Missing or null members leave their targets as they
 * were. The first member of the wrong type becomes the record's error, and the other fields are
 * still read. With the collecting options, Fields instead names every wrong member, takes 0.0 and
 * -0 as integer zero, and reads arrays of records.
 */
#include "base/json_read.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// Each field starts at a sentinel that no case writes, so a field the reader never touched shows
// up as its sentinel in the joined result.
struct Record {
  std::string text = "unset";
  bool flag = false;
  int64_t number = -1;
  std::string innerText = "unset";
};

// "a record" is the name the errors end with ("of a record"); the inner object's errors end with
// its key instead ("of inner"), as the wrong-type cases show.
base::Err read(const json& j, Record& r) {
  return jsonread::ReadRecord(j, "a record", [&r](jsonread::Fields& f) {
    f.Text("text", r.text);
    f.Bool("flag", r.flag);
    f.Int64("number", r.number);
    f.Record("inner", [&r](jsonread::Fields& inner) { inner.Text("text", r.innerText); });
  });
}

TEST(JSONRead, FieldsTakeTheirTypesAndLeaveMissingOrNullOnesAsTheyWere) {
  struct Case {
    const char* text;
    // std::to_string prints the bool as 0 or 1, so an untouched record reads "unset|0|-1|unset".
    std::string want;  // text|flag|number|innerText
  };
  // A top-level null reads as an empty record with no error. The int64 extremes come back exact,
  // -0 reads as integer 0, and unknown members at any level are ignored.
  const Case cases[] = {
      {R"({"text":"t","flag":true,"number":42,"inner":{"text":"i"}})", "t|1|42|i"},
      {"{}", "unset|0|-1|unset"},
      {R"({"text":null,"flag":null,"number":null,"inner":null})", "unset|0|-1|unset"},
      {"null", "unset|0|-1|unset"},
      {R"({"number":9223372036854775807})", "unset|0|9223372036854775807|unset"},
      {R"({"number":-9223372036854775808})", "unset|0|-9223372036854775808|unset"},
      {R"({"number":-0})", "unset|0|0|unset"},
      {R"({"other":[1,2],"inner":{"other":{}}})", "unset|0|-1|unset"},
  };
  for (const auto& c : cases) {
    Record r;
    base::Err err = read(json::parse(c.text), r);
    // ASSERT rather than EXPECT, so a read error ends the test before a meaningless comparison.
    ASSERT_FALSE(err) << c.text << ": " << err.Message();
    EXPECT_EQ(r.text + "|" + std::to_string(r.flag) + "|" + std::to_string(r.number) + "|" + r.innerText,
              c.want)
        << c.text;
  }
}

// Each case puts "text":"t" next to the bad member, so text still being "t" afterwards shows that
// reading went on past the error.
TEST(JSONRead, AWrongTypeIsTheRecordsErrorAndTheRestIsStillRead) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"number":1.5,"text":"t"})", "cannot read JSON number as integer field \"number\" of a record"},
      {R"({"number":1e3,"text":"t"})", "cannot read JSON number as integer field \"number\" of a record"},
      {R"({"number":9223372036854775808,"text":"t"})",
       "cannot read JSON number as integer field \"number\" of a record"},
      {R"({"number":"5","text":"t"})", "cannot read JSON string as integer field \"number\" of a record"},
      {R"({"flag":"true","text":"t"})", "cannot read JSON string as boolean field \"flag\" of a record"},
      {R"({"text":"t","inner":[]})", "cannot read JSON array as object field \"inner\" of a record"},
      {R"({"text":"t","inner":{"text":5}})", "cannot read JSON number as text field \"text\" of inner"},
      // The first wrong type is the one reported.
      {R"({"text":"t","flag":1,"number":"x"})",
       "cannot read JSON number as boolean field \"flag\" of a record"},
  };
  for (const auto& c : cases) {
    Record r;
    EXPECT_EQ(read(json::parse(c.text), r).Message(), c.error) << c.text;
    EXPECT_EQ(r.text, "t") << c.text;
    // number stays -1 in every case, both where it is the wrong-typed member and where it is
    // absent.
    EXPECT_EQ(r.number, -1) << c.text;
  }
  Record r;
  // A top-level value that is neither an object nor null is refused, and the message names no
  // field.
  EXPECT_EQ(read(json::parse("[]"), r).Message(), "cannot read JSON array as a record");
  EXPECT_EQ(read(json::parse("7"), r).Message(), "cannot read JSON number as a record");
}

// In the first case the null item of "list" yields an empty name, which gives "a,,b,". Non-object
// items are each named "list[]", and the nested "text" is named by its own key without a path.
TEST(JSONRead, CollectingRulesNameEveryWrongTypeAndTakeASignedOrFractionalZero) {
  // The host's files: every member of the wrong type is named, a zero
  // written as 0.0 or -0 is an integer zero, and arrays of records keep their
  // null items as empty records.
  struct Case {
    const char* text;
    const char* error;  // "" for none
    int64_t number;     // -1: left as it was
    const char* names;  // the names of the array's records
  };
  const Case cases[] = {
      {R"({"number":-0,"list":[{"name":"a"},null,{"name":"b"}]})", "", 0, "a,,b,"},
      {R"({"number":0.0})", "", 0, ""},
      {R"({"number":0.5,"flag":"x","inner":{"text":1}})", "values of the wrong type: flag, number, text", -1,
       ""},
      {R"({"list":[5,{"name":"a"},"b"]})", "values of the wrong type: list[], list[]", -1, "a,"},
      {R"({"list":{"name":"a"}})", "values of the wrong type: list", -1, ""},
  };
  for (const auto& c : cases) {
    json j = json::parse(c.text);
    // Fields is built directly here, so Error() is read only after every field call has been made.
    jsonread::Fields f(j, "a record", {.collectAll = true, .zeroFractionIsZero = true});
    bool flag = false;
    int64_t number = -1;
    std::string text;
    std::string names;
    f.Bool("flag", flag);
    f.Int64("number", number);
    f.Record("inner", [&text](jsonread::Fields& inner) { inner.Text("text", text); });
    f.Records("list", [&names](jsonread::Fields& item) {
      std::string name;
      item.Text("name", name);
      names += name + ",";
    });
    // A default-constructed Err tests false, so "" stands for no error.
    EXPECT_EQ(f.Error() ? f.Error().Message() : "", c.error) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(names, c.names) << c.text;
  }
  // Without the rules a zero with a fraction is a number of the wrong type.
  json j = json::parse(R"({"number":0.0})");
  jsonread::Fields strict(j, "a record");
  int64_t number = -1;
  // Int64 returns false when it cannot read the member; without zeroFractionIsZero, 0.0 is such a
  // case.
  EXPECT_FALSE(strict.Int64("number", number));
}

}  // namespace
