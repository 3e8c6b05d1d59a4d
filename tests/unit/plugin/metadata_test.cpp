/*
 * Tests how cli::Command trees become the plug-in metadata the host reads: conversion of a single
 * command, the namespace and command lists built from the registered commands, and the JSON text
 * produced by ToJSON.
 */
#include "plugin/metadata.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "plugin/commands/commands.h"
#include "plugin/models/flag.h"
#include "plugin/plugin.h"

namespace {

// The stage prefix of the category becomes Stage. Bool flags take no value, while string flags do,
// whether plain or extended with flag::Extensions.
TEST(ConvertToPluginCommand, FlagKindsStageAndEmptyFlagList) {
  cli::Command c;
  c.Name = "x";
  c.Category = "::beta::Logging Commands";
  c.Flags = {std::make_shared<cli::BoolFlag>("force, f", "Force."),
             std::make_shared<cli::StringFlag>("cluster", "C."),
             std::make_shared<flag::StringFlag>(cli::StringFlag("instance", "I."),
                                                flag::Extensions{false, true, "", ""})};
  plugin::Command pc = metadata::convertToPluginCommand("sv logging", c);
  EXPECT_EQ(pc.Stage, "beta");
  EXPECT_EQ(pc.Namespace, "sv logging");
  ASSERT_EQ(pc.Flags.size(), 3u);
  EXPECT_EQ(pc.Flags[0].Name, "force, f");
  EXPECT_FALSE(pc.Flags[0].HasValue);
  EXPECT_TRUE(pc.Flags[1].HasValue);
  EXPECT_TRUE(pc.Flags[2].HasValue);

  // A command with no flags must still serialize Flags as an array, and without a stage prefix
  // Stage is an empty string.
  cli::Command bare;
  bare.Name = "help";
  bare.Hidden = true;
  // The positional fields follow the JSON field order shown in the ToJSON test, so the vector
  // lands in Commands and the metadata's Aliases stays null.
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(plugin::ToJSON(
      plugin::PluginMetadata{"n",
                             {},
                             {},
                             {},
                             {},
                             std::vector<plugin::Command>{metadata::convertToPluginCommand("sv", bare)},
                             {},
                             false}));
  EXPECT_TRUE(j["Commands"][0]["Flags"].is_array());
  EXPECT_EQ(j["Commands"][0]["Hidden"], false);
  EXPECT_EQ(j["Commands"][0]["Stage"], "");
  EXPECT_TRUE(j["Aliases"].is_null());
}

TEST(GetPluginCommandDefinition, NamespacesDepthFirstRootLast) {
  auto [namespaces, commands] = metadata::GetPluginCommandDefinition(registration::CLICommands());
  std::vector<std::string> names;
  for (const auto& n : namespaces) names.push_back(n.Name);
  // Namespaces come depth-first with each child before its parent, ending with the root sv;
  // siblings keep registration order, so config comes before agent.
  EXPECT_EQ(names,
            (std::vector<std::string>{"sv logging config enable", "sv logging config", "sv logging agent",
                                      "sv logging", "sv monitoring config enable", "sv monitoring config",
                                      "sv monitoring agent", "sv monitoring", "sv"}));
  // Only the root namespace carries an Aliases value, and it is empty; the nested ones have none.
  ASSERT_TRUE(namespaces.back().Aliases.has_value());
  EXPECT_TRUE(namespaces.back().Aliases->empty());
  EXPECT_FALSE(namespaces.front().Aliases.has_value());
  std::vector<std::string> first;
  // Commands follow the same depth-first order: each namespace's own commands in registration
  // order with its help last, 25 in total, the last being sv/help.
  for (size_t i = 0; i < 12; ++i) first.push_back(commands[i].Namespace + "/" + commands[i].Name);
  EXPECT_EQ(first, (std::vector<std::string>{
                       "sv logging config enable/private-endpoint",
                       "sv logging config enable/public-endpoint", "sv logging config enable/help",
                       "sv logging config/create", "sv logging config/show", "sv logging config/list",
                       "sv logging config/delete", "sv logging config/replace", "sv logging config/help",
                       "sv logging agent/discover", "sv logging agent/help", "sv logging/help"}));
  EXPECT_EQ(commands.back().Namespace + "/" + commands.back().Name, "sv/help");
  EXPECT_EQ(commands.size(), 25u);
}

TEST(ToJSON, EscapesLikeTheHostAndKeepsFieldOrder) {
  plugin::PluginMetadata md;
  md.Name = "a<b>&c";
  std::string j = plugin::ToJSON(md);
  EXPECT_EQ(j,
            "{\"Name\":\"a\\u003cb\\u003e\\u0026c\",\"Aliases\":null,\"Version\":{\"Major\":0,\"Minor\":0,"
            "\"Build\":0},"
            "\"MinCliVersion\":{\"Major\":0,\"Minor\":0,\"Build\":0},\"Namespaces\":null,\"Commands\":null,"
            "\"SDKVersion\":{\"Major\":0,\"Minor\":0,\"Build\":0},\"DelegateBashCompletion\":false}");
}

// The single Alias is used only while Aliases is unset; once Aliases is set it replaces Alias.
TEST(NameAndAliases, CommandFallsBackToItsSingleAlias) {
  plugin::Command c;
  c.Name = "list";
  c.Alias = "l";
  EXPECT_EQ(c.NameAndAliases(), (std::vector<std::string>{"list", "l"}));
  c.Aliases = std::vector<std::string>{"ls"};
  EXPECT_EQ(c.NameAndAliases(), (std::vector<std::string>{"list", "ls"}));
}

}  // namespace
