/*
 * Turns the plug-in's metadata records into the JSON text the host reads and into a readable
 * one-line form. JSON goes through a small Writer that appends straight to one string. Each member
 * goes through key(), which places the separating comma, while nested objects and arrays are
 * opened and closed with raw(). The per-record helpers write their members in a fixed order, and
 * ToJSON strings them together in the order the host expects. The readable form is built with fmt
 * alone, without the Writer.
 */
#include "sdk/plugin/metadata.h"

#include <fmt/format.h>

#include "base/json_text.h"
#include "base/strings.h"

namespace plugin {

namespace {

// Writes the records straight into the text, members in their fixed order,
// strings through the host dialect's quoting (jsontext::Quote).
class Writer {
 public:
  std::string out;

  Writer& raw(std::string_view text) {
    out.append(text);
    return *this;
  }
  Writer& key(std::string_view name) {
    // A comma is needed unless this is the first member of an object or array, which shows as an
    // empty buffer or a last character of "{" or "[". So raw("{") must come before the first key
    // of any object.
    if (!out.empty() && out.back() != '{' && out.back() != '[') out += ',';
    out.append(jsontext::Quote(name)).append(":");
    return *this;
  }
  Writer& str(std::string_view name, std::string_view value) {
    key(name).out.append(jsontext::Quote(value));
    return *this;
  }
  Writer& boolean(std::string_view name, bool value) { return key(name).raw(value ? "true" : "false"); }
  Writer& version(std::string_view name, const VersionType& v) {
    key(name).raw("{");
    key("Major").raw(std::to_string(v.Major));
    key("Minor").raw(std::to_string(v.Minor));
    key("Build").raw(std::to_string(v.Build));
    return raw("}");
  }
  Writer& list(std::string_view name, const OptionalList& l) {
    key(name);
    // An absent list is written as null and an empty one as []. Items are appended directly, not
    // through key(), so their commas are added here.
    if (!l) return raw("null");
    raw("[");
    for (size_t i = 0; i < l->size(); ++i) {
      if (i) raw(",");
      out.append(jsontext::Quote((*l)[i]));
    }
    return raw("]");
  }
  template <class T, class F>
  Writer& records(std::string_view name, const std::optional<std::vector<T>>& l, F one) {
    key(name);
    if (!l) return raw("null");
    raw("[");
    for (size_t i = 0; i < l->size(); ++i) {
      if (i) raw(",");
      // Each record helper opens its own "{", so its first key gets no comma.
      one(*this, (*l)[i]);
    }
    return raw("]");
  }
};

void namespaceJSON(Writer& w, const Namespace& n) {
  w.raw("{").str("ParentName", n.ParentName).str("Name", n.Name).list("Aliases", n.Aliases);
  w.str("Description", n.Description).str("Stage", n.Stage).raw("}");
}

void flagJSON(Writer& w, const Flag& f) {
  w.raw("{").str("Name", f.Name).str("Description", f.Description);
  w.boolean("HasValue", f.HasValue).boolean("Hidden", f.Hidden).raw("}");
}

void commandJSON(Writer& w, const Command& c) {
  w.raw("{")
      .str("Namespace", c.Namespace)
      .str("Name", c.Name)
      .str("Alias", c.Alias)
      .list("Aliases", c.Aliases);
  w.str("Description", c.Description).str("Usage", c.Usage);
  // Flags is a plain vector, so it is written as an array, [] when empty, never null.
  w.key("Flags").raw("[");
  for (size_t i = 0; i < c.Flags.size(); ++i) {
    if (i) w.raw(",");
    flagJSON(w, c.Flags[i]);
  }
  w.raw("]");
  w.boolean("Hidden", c.Hidden).str("Stage", c.Stage).raw("}");
}

std::string readableList(const OptionalList& l) {
  // An absent list prints as [] just like an empty one, and items are separated by spaces.
  return strs::Concat({"[", l ? strs::Join(*l, " ") : std::string(), "]"});
}

std::string readable(const Namespace& n) {
  // Doubled braces are fmt's escape for literal ones, and booleans come out as true or false.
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
  // The single Alias is used only when Aliases is absent or empty; once Aliases has items, Alias
  // is left out of the result.
  if ((!Aliases || Aliases->empty()) && !Alias.empty()) return {Name, Alias};
  return nameAndAliases(Name, Aliases);
}

std::vector<std::string> PluginMetadata::NameAndAliases() const {
  return nameAndAliases(Name, Aliases);
}

std::string ToJSON(const PluginMetadata& md) {
  Writer w;
  // Reserving room up front saves repeated growth of the buffer while members are appended.
  w.out.reserve(16 * 1024);
  w.raw("{").str("Name", md.Name).list("Aliases", md.Aliases);
  w.version("Version", md.Version).version("MinCliVersion", md.MinCliVersion);
  w.records("Namespaces", md.Namespaces, namespaceJSON).records("Commands", md.Commands, commandJSON);
  w.version("SDKVersion", md.SDKVersion).boolean("DelegateBashCompletion", md.DelegateBashCompletion);
  return std::move(w.raw("}").out);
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
