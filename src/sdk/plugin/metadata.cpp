#include "sdk/plugin/metadata.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/strings.h"

namespace plugin {

namespace {

using Json = nlohmann::ordered_json;

Json version(const VersionType& v) {
  return Json{{"Major", v.Major}, {"Minor", v.Minor}, {"Build", v.Build}};
}

Json list(const OptionalList& l) {
  return l ? Json(*l) : Json(nullptr);
}

template <class T, class F>
Json records(const std::optional<std::vector<T>>& l, F one) {
  if (!l) return Json(nullptr);
  Json out = Json::array();
  for (const T& x : *l) out.push_back(one(x));
  return out;
}

Json namespaceJSON(const Namespace& n) {
  return Json{{"ParentName", n.ParentName},
              {"Name", n.Name},
              {"Aliases", list(n.Aliases)},
              {"Description", n.Description},
              {"Stage", n.Stage}};
}

Json commandJSON(const Command& c) {
  Json flags = Json::array();
  for (const Flag& f : c.Flags) {
    flags.push_back(Json{
        {"Name", f.Name}, {"Description", f.Description}, {"HasValue", f.HasValue}, {"Hidden", f.Hidden}});
  }
  return Json{{"Namespace", c.Namespace},
              {"Name", c.Name},
              {"Alias", c.Alias},
              {"Aliases", list(c.Aliases)},
              {"Description", c.Description},
              {"Usage", c.Usage},
              {"Flags", flags},
              {"Hidden", c.Hidden},
              {"Stage", c.Stage}};
}

std::string readableList(const OptionalList& l) {
  return strs::Concat({"[", l ? strs::Join(*l, " ") : std::string(), "]"});
}

std::string readable(const Namespace& n) {
  return fmt::format("{{ParentName:{} Name:{} Aliases:{} Description:{} Stage:{}}}", n.ParentName, n.Name,
                     readableList(n.Aliases), n.Description, n.Stage);
}

std::string readable(const Command& c) {
  std::vector<std::string> flags;
  for (const Flag& f : c.Flags) {
    flags.push_back(fmt::format("{{Name:{} Description:{} HasValue:{} Hidden:{}}}", f.Name, f.Description,
                                f.HasValue, f.Hidden));
  }
  return fmt::format(
      "{{Namespace:{} Name:{} Alias:{} Aliases:{} Description:{} Usage:{} Flags:[{}] Hidden:{} Stage:{}}}",
      c.Namespace, c.Name, c.Alias, readableList(c.Aliases), c.Description, c.Usage, strs::Join(flags, " "),
      c.Hidden, c.Stage);
}

template <class T>
std::string readableRecords(const std::optional<std::vector<T>>& l) {
  std::vector<std::string> parts;
  if (l) {
    for (const T& x : *l) parts.push_back(readable(x));
  }
  return strs::Concat({"[", strs::Join(parts, " "), "]"});
}

std::vector<std::string> nameAndAliases(const std::string& name, const OptionalList& aliases) {
  std::vector<std::string> out{name};
  if (aliases) out.insert(out.end(), aliases->begin(), aliases->end());
  return out;
}

}  // namespace

std::string VersionType::String() const {
  return fmt::format("{}.{}.{}", Major, Minor, Build);
}

std::vector<std::string> Namespace::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> Command::NameAndAliases() const {
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> PluginMetadata::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

std::string ToJSON(const PluginMetadata& md) {
  Json j{{"Name", md.Name},
         {"Aliases", list(md.Aliases)},
         {"Version", version(md.Version)},
         {"MinCliVersion", version(md.MinCliVersion)},
         {"Namespaces", records(md.Namespaces, namespaceJSON)},
         {"Commands", records(md.Commands, commandJSON)},
         {"SDKVersion", version(md.SDKVersion)},
         {"DelegateBashCompletion", md.DelegateBashCompletion}};
  return jsontext::MarshalCompact(j);
}

std::string ToReadable(const PluginMetadata& md) {
  return fmt::format(
      "{{Name:{} Aliases:{} Version:{} MinCliVersion:{} Namespaces:{} Commands:{} SDKVersion:{} "
      "DelegateBashCompletion:{}}}",
      md.Name, readableList(md.Aliases), md.Version.String(), md.MinCliVersion.String(),
      readableRecords(md.Namespaces), readableRecords(md.Commands), md.SDKVersion.String(),
      md.DelegateBashCompletion);
}

}  // namespace plugin
