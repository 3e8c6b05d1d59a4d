// Flag parsing as users of this CLI family expect it: -name and --name are
// the same flag; --name value and --name=value; a boolean flag takes no
// separate value but accepts --name=true|false; "--" ends the flags; flags
// and arguments may be interleaved.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/error.h"
#include "cli/flag.h"

namespace cli {

struct ParsedFlags {
  // Values given on the command line, under every name of their flag.
  std::map<std::string, std::string, std::less<>> values;
  std::vector<std::string> args;  // the remaining arguments, in order
  bool help = false;              // --help / -h was given before any error
};

// Parses args against the flags. An undefined flag, a string flag without a
// value or a malformed boolean yields an error naming the flag. The help
// switches are recognised unless a flag of the same name is defined.
base::Result<ParsedFlags> ParseFlags(const std::vector<FlagPtr>& flags, const std::vector<std::string>& args);

}  // namespace cli
