// Flags of the command-line framework. A flag's name field may hold several
// names separated by commas ("force, f"); the first is the long name. Flags
// are immutable once attached to a command and shared by pointer.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace cli {

// Marks the framework itself does not act on; a program reads them to build
// its usage lines. A flag without them answers false or empty.
struct FlagMarks {
  bool Repeat = false;     // may be given several times
  bool Require = false;    // shown without brackets and ahead of optional flags
  std::string GroupID;     // the text before the first blank names an exclusive group
  std::string TargetName;  // value name shown instead of the one derived from the name
};

class Flag : public FlagMarks {
 public:
  virtual ~Flag() = default;
  // The name field as defined ("force, f").
  virtual const std::string& GetName() const = 0;
  virtual const std::string& GetUsage() const = 0;
  virtual bool IsHidden() const = 0;
  // Whether the flag takes a separate value (a string flag) or not (a boolean).
  virtual bool TakesValue() const = 0;
  // The value used when the command line does not give one: from the flag's
  // environment variables, then its file, then its default.
  virtual std::string DefaultValue() const = 0;

  // Every name, blanks trimmed, in definition order.
  std::vector<std::string> Names() const;
  // "--cluster value", "--force, -f": names with their dashes, and " value"
  // after a flag that takes one.
  std::string HelpName() const;

  // Set by a program's own flag kinds that extend the framework's.
  bool Extended = false;
};

using FlagPtr = std::shared_ptr<const Flag>;

// Fields shared by the framework's flag kinds.
struct FlagFields {
  std::string Name;
  std::string Usage;
  std::string EnvVar;    // comma-separated variable names; the first non-empty one wins
  std::string FilePath;  // a file whose trimmed content is the value
  bool Hidden = false;
};

class StringFlag : public Flag, public FlagFields {
 public:
  StringFlag() = default;
  StringFlag(std::string name, std::string usage) {
    Name = std::move(name);
    Usage = std::move(usage);
  }
  const std::string& GetName() const override { return Name; }
  const std::string& GetUsage() const override { return Usage; }
  bool IsHidden() const override { return Hidden; }
  bool TakesValue() const override { return true; }
  std::string DefaultValue() const override;

  bool TakesFile = false;
  std::string Value;  // default value
};

class BoolFlag : public Flag, public FlagFields {
 public:
  BoolFlag() = default;
  BoolFlag(std::string name, std::string usage) {
    Name = std::move(name);
    Usage = std::move(usage);
  }
  const std::string& GetName() const override { return Name; }
  const std::string& GetUsage() const override { return Usage; }
  bool IsHidden() const override { return Hidden; }
  bool TakesValue() const override { return false; }
  std::string DefaultValue() const override;
};

// The value of environment variables and file named by a flag, if any.
std::string ValueFromEnvOrFile(const FlagFields& f);

// Parses a boolean as the command line accepts it: 1, t, T, true, TRUE, True
// and their false counterparts 0, f, F, false, FALSE, False.
bool ParseBool(const std::string& text, bool* out);

}  // namespace cli
