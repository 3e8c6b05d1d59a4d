#include "model/model.h"

#include <gtest/gtest.h>

#include "sdk/rest/client.h"

namespace {

using model::Marshal;

TEST(Model, RequestBodiesKeepFieldOrderAndLeaveOutEmptyFields) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      // Create with no key on the public endpoint: only the two names.
      {Marshal(model::ConfigBody{"c1", "i1", "", false}), R"({"cluster":"c1","instance":"i1"})"},
      {Marshal(model::ConfigBody{"c1", "i1", "k<&>", true}),
       R"({"cluster":"c1","instance":"i1","ingestionKey":"k\u003c\u0026\u003e","privateEndpoint":true})"},
      {Marshal(model::ConfigBody{}), "{}"},
      // Switch to the public endpoint, and a replace with nothing new.
      {Marshal(model::ModifyBody{"c1", "i1", "", false, ""}), R"({"cluster":"c1","instance":"i1"})"},
      {Marshal(model::ModifyBody{"c1", "i1", "", true, ""}),
       R"({"cluster":"c1","instance":"i1","privateEndpoint":true})"},
      {Marshal(model::ModifyBody{"c1", "i1", "k", false, "i2"}),
       R"({"cluster":"c1","instance":"i1","ingestionKey":"k","newInstance":"i2"})"},
      {Marshal(model::DeleteConfig{"c1", ""}), R"({"cluster":"c1"})"},
      {Marshal(model::DeleteConfig{"c1", "i1"}), R"({"cluster":"c1","instance":"i1"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Reads the text as a reply into a fresh record and writes it back.
template <class T>
std::string roundTrip(const std::string& text) {
  T v;
  base::Result<nlohmann::json> j = rest::ParseFirstJSONValue(text);
  base::Err err = j.ok() ? model::FromJSON(j.value(), v) : j.error();
  if (err) return "error: " + err.Message();
  return Marshal(v);
}

TEST(Model, RepliesRoundTripInFieldOrder) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {roundTrip<model::ObsConfig>(
           R"({"discoveredAgent":true,"crn":"crn:1","namespace":"nimbra-observe","instanceName":"n",)"
           R"("instanceId":"id","agentKey":"ak","daemonsetName":"ds","agentNamespace":"an",)"
           R"("privateEndpoint":true,"extra":{"deep":[1,2]}})"),
       R"({"namespace":"nimbra-observe","instanceName":"n","instanceId":"id","crn":"crn:1","agentKey":"ak",)"
       R"("daemonsetName":"ds","agentNamespace":"an","privateEndpoint":true,"discoveredAgent":true})"},
      // Missing keys and nulls leave zero values; reply records write every key.
      {roundTrip<model::ObsConfig>(R"({"crn":null})"),
       R"({"namespace":"","instanceName":"","instanceId":"","crn":"","agentKey":"","daemonsetName":"",)"
       R"("agentNamespace":"","privateEndpoint":false,"discoveredAgent":false})"},
      {roundTrip<model::ObsConfigs>("null"), "[]"},
      {roundTrip<model::ObsConfigs>("[]"), "[]"},
      {roundTrip<model::ObsConfigs>(R"([{"namespace":"a","unknown":1},{"namespace":"b"}])"),
       R"([{"namespace":"a","instanceName":"","instanceId":"","crn":"","agentKey":"","daemonsetName":"",)"
       R"("agentNamespace":"","privateEndpoint":false,"discoveredAgent":false},{"namespace":"b",)"
       R"("instanceName":"","instanceId":"","crn":"","agentKey":"","daemonsetName":"","agentNamespace":"",)"
       R"("privateEndpoint":false,"discoveredAgent":false}])"},
      {roundTrip<model::ConfigResponse>(
           R"({"privateEndpoint":true,"ingestionKey":"k","daemonsetName":"d","instanceId":"i","instanceName":"n"})"),
       R"({"instanceName":"n","instanceId":"i","daemonsetName":"d","ingestionKey":"k","privateEndpoint":true})"},
      {roundTrip<model::MessageResponse>(R"({"level":"info","message":"Removed"})"),
       R"({"message":"Removed","level":"info"})"},
      {roundTrip<model::MessageResponse>("null"), R"({"message":"","level":""})"},
      {roundTrip<model::ModifyBody>(R"({"newInstance":"i2","privateEndpoint":false,"cluster":"c"})"),
       R"({"cluster":"c","newInstance":"i2"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Model, HostileRepliesGiveErrors) {
  struct Case {
    const char* name;
    std::string got, want;
  };
  const Case cases[] = {
      {"wrong member type", roundTrip<model::ObsConfig>(R"({"namespace":5})"),
       "error: cannot read JSON number as text field \"namespace\" of ObsConfig"},
      {"boolean as text", roundTrip<model::ConfigResponse>(R"({"privateEndpoint":"true"})"),
       "error: cannot read JSON string as boolean field \"privateEndpoint\" of ConfigResponse"},
      {"object for a list", roundTrip<model::ObsConfigs>(R"({"namespace":"a"})"),
       "error: cannot read JSON object as ObsConfigs"},
      {"list for an object", roundTrip<model::ObsConfig>("[]"), "error: cannot read JSON array as ObsConfig"},
      {"text in a list", roundTrip<model::ObsConfigs>(R"([{}, "x"])"),
       "error: cannot read JSON string as ObsConfig"},
      {"not JSON", roundTrip<model::MessageResponse>("<html>"),
       "error: invalid JSON in response body at byte 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

}  // namespace
