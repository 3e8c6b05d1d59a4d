/*
 * Splits an argument list into flag values and remaining arguments in one left-to-right pass. Each
 * token is sorted into terminator, positional or flag; flag tokens are matched by name through
 * find, and store records the value under every name of the matched flag, so any alias looks it
 * up. Parsing stops at the first error, or at an undefined help switch, which returns what has
 * been parsed so far.
 */
#include "cli/parse.h"

#include <fmt/format.h>

namespace cli {

namespace {

// Linear scan in definition order; if two flags share a name, the earlier one wins.
FlagPtr find(const std::vector<FlagPtr>& flags, const std::string& name) {
  for (const FlagPtr& f : flags) {
    for (const std::string& n : f->Names()) {
      if (n == name) return f;
    }
  }
  return nullptr;
}

void store(ParsedFlags& out, const Flag& f, const std::string& value) {
  for (const std::string& n : f.Names()) out.values[n] = value;
}

}  // namespace

base::Result<ParsedFlags> ParseFlags(const std::vector<FlagPtr>& flags,
                                     const std::vector<std::string>& args) {
  ParsedFlags out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // "--" itself is dropped and every later token, dashed or not, becomes an argument.
      out.args.insert(out.args.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // A lone "-" and any token not starting with a dash are arguments, which lets flags and
    // arguments interleave.
    if (a.size() < 2 || a[0] != '-') {
      out.args.push_back(a);
      continue;
    }
    size_t dashes = a[1] == '-' ? 2 : 1;
    std::string body = a.substr(dashes);
    if (body.empty() || body[0] == '-' || body[0] == '=') {
      return base::NewError("bad flag syntax: " + a);
    }
    std::string name = body, value;
    bool hasValue = false;
    // Only the first '=' splits, so "--label=a=b" gives the value "a=b".
    if (size_t eq = body.find('='); eq != std::string::npos) {
      name = body.substr(0, eq);
      value = body.substr(eq + 1);
      hasValue = true;
    }
    FlagPtr f = find(flags, name);
    if (!f) {
      // Checked only after lookup fails, so a defined flag named help or h takes precedence.
      if (name == "help" || name == "h") {
        out.help = true;
        return out;
      }
      return base::NewError("flag provided but not defined: -" + name);
    }
    // A boolean never consumes the next token: "--force false" sets force to true and leaves
    // "false" as an argument.
    if (!f->TakesValue()) {
      bool b = true;
      if (hasValue && !ParseBool(value, &b)) {
        return base::NewError(fmt::format("invalid boolean value \"{}\" for -{}: parse error", value, name));
      }
      store(out, *f, b ? "true" : "false");
      continue;
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return base::NewError("flag needs an argument: -" + name);
      // The next token is taken even if it is dashed: "--cluster --force" gives cluster the value
      // "--force".
      value = args[++i];
    }
    store(out, *f, value);
  }
  return out;
}

}  // namespace cli
