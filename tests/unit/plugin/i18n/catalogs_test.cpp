// Checks the built-in message catalogs as they are embedded in the
// executable: every catalog holds every id, and no translation can break the
// code that prints it (lost placeholders, line feeds, prefixes, names).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "plugin/i18n/i18n.h"
#include "sdk/i18n/shared_i18n.h"

namespace {

struct Entry {
  std::string id, translation;
};

struct CatalogSet {
  std::string prefix;
  std::function<base::Result<std::string>(std::string_view)> asset;
  std::size_t idCount;
};

const CatalogSet kSets[] = {
    {"plugin/i18n/resources/", i18n::Asset, 85},
    {"i18n/resources/", sdki18n::Asset, 20},
};

std::vector<Entry> load(const CatalogSet& set, std::string_view locale) {
  auto bytes = set.asset(set.prefix + std::string(locale) + ".all.json");
  if (!bytes.ok()) throw std::runtime_error(bytes.error().Message());
  std::vector<Entry> out;
  for (const auto& e : nlohmann::json::parse(bytes.value())) out.push_back({e.at("id"), e.at("translation")});
  return out;
}

std::multiset<std::string> placeholders(const std::string& s) {
  static const std::regex re(R"(\{\{\.(\w+)\}\})");
  std::multiset<std::string> out;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), re); it != std::sregex_iterator(); ++it) {
    out.insert((*it)[1]);
  }
  return out;
}

long lineFeeds(const std::string& s) {
  return std::count(s.begin(), s.end(), '\n');
}

bool contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}

TEST(Catalogs, EnglishMapsEveryIdToItself) {
  for (const CatalogSet& set : kSets) {
    SCOPED_TRACE(set.prefix);
    std::vector<Entry> en = load(set, "en_US");
    std::set<std::string> ids;
    for (const Entry& e : en) {
      EXPECT_EQ(e.translation, e.id);
      EXPECT_TRUE(ids.insert(e.id).second) << "repeated id: " << e.id;
    }
    EXPECT_EQ(ids.size(), set.idCount);
  }
}

TEST(Catalogs, EveryCatalogTranslatesEveryIdWithoutBreakingIt) {
  // Names that stay as they are in every language, and words the code
  // compares or the user must type.
  const std::vector<std::string> untranslated = {
      "LogDNA",      "Sysdig",     "Nimbra Cloud Kubernetes Service",
      "nimbracloud", "--insecure", "'y'",
      "'n'",         "'yes'",      "'no'",
      "CRN"};
  for (const CatalogSet& set : kSets) {
    std::set<std::string> ids;
    for (const Entry& e : load(set, "en_US")) ids.insert(e.id);
    for (std::string_view locale : i18n::SupportedLocales) {
      SCOPED_TRACE(set.prefix + std::string(locale));
      std::set<std::string> seen;
      for (const Entry& e : load(set, locale)) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(ids.count(e.id)) << "unknown id";
        EXPECT_TRUE(seen.insert(e.id).second) << "repeated id";
        EXPECT_FALSE(e.translation.empty());
        EXPECT_EQ(placeholders(e.translation), placeholders(e.id)) << e.translation;
        EXPECT_EQ(lineFeeds(e.translation), lineFeeds(e.id)) << e.translation;
        // Ids ending in a blank or a line feed are prefixes the caller
        // appends to; a leading line feed separates from earlier output.
        EXPECT_EQ(e.translation.back() == ' ', e.id.back() == ' ') << e.translation;
        EXPECT_EQ(e.translation.back() == '\n', e.id.back() == '\n') << e.translation;
        EXPECT_EQ(e.translation.front() == '\n', e.id.front() == '\n') << e.translation;
        for (const std::string& word : untranslated) {
          if (contains(e.id, word)) {
            EXPECT_TRUE(contains(e.translation, word)) << word << " in " << e.translation;
          }
        }
        if (e.id == "REQUEST:" || e.id == "RESPONSE:" || e.id == "Elapsed:") {
          EXPECT_EQ(e.translation, e.id);
        }
      }
      EXPECT_EQ(seen, ids) << "missing ids";
    }
  }
}

// Commands find their service type by comparing their category with the
// translated category names, so these must differ in every language.
TEST(Catalogs, CategoryNamesStayDistinct) {
  for (std::string_view locale : i18n::SupportedLocales) {
    std::set<std::string> names;
    for (const Entry& e : load(kSets[0], locale)) {
      if (e.id == "Logging Commands" || e.id == "Monitoring Commands" || e.id == "Other Commands") {
        names.insert(e.translation);
      }
    }
    EXPECT_EQ(names.size(), 3u) << locale;
  }
}

TEST(Catalogs, EachStoreHoldsExactlyTheTenCatalogs) {
  std::vector<std::string> plugin, shared;
  for (std::string_view locale : i18n::SupportedLocales) {
    plugin.push_back("plugin/i18n/resources/" + std::string(locale) + ".all.json");
    shared.push_back("i18n/resources/" + std::string(locale) + ".all.json");
  }
  EXPECT_EQ(i18n::AssetStore().AssetNames(), plugin);
  EXPECT_EQ(sdki18n::AssetStore().AssetNames(), shared);
}

}  // namespace
