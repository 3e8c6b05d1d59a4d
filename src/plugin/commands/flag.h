// Flag extensions the framework does not know: a required mark, a repeatable
// mark, an exclusive-group id and a value name. The usage-line generator asks
// a flag for these through the capability interfaces; a flag that lacks one
// answers false or empty. Otherwise the extended flags behave exactly like
// the framework flags they extend.
#pragma once

#include <string>

#include "cli/flag.h"

namespace flag {

class Require {
 public:
  virtual ~Require() = default;
  virtual bool Required() const = 0;
};

class Repeatable {
 public:
  virtual ~Repeatable() = default;
  virtual bool Repeated() const = 0;
};

class Grouped {
 public:
  virtual ~Grouped() = default;
  virtual std::string Group() const = 0;
};

// Named Targeted because a C++ class cannot have a member function of its own name.
class Targeted {
 public:
  virtual ~Targeted() = default;
  virtual std::string Target() const = 0;
};

struct Extensions {
  bool Repeat = false;
  bool Require = false;
  std::string GroupID;  // the text before the first blank names the exclusive group
  std::string TargetName;
};

class StringFlag : public cli::StringFlag,
                   public Extensions,
                   public flag::Require,
                   public Repeatable,
                   public Grouped,
                   public Targeted {
 public:
  StringFlag() = default;
  StringFlag(cli::StringFlag base, Extensions ext)
      : cli::StringFlag(std::move(base)), Extensions(std::move(ext)) {}
  bool Required() const override { return Extensions::Require; }
  bool Repeated() const override { return Repeat; }
  std::string Group() const override { return GroupID; }
  std::string Target() const override { return TargetName; }
};

class BoolFlag : public cli::BoolFlag,
                 public Extensions,
                 public flag::Require,
                 public Repeatable,
                 public Grouped {
 public:
  BoolFlag() = default;
  BoolFlag(cli::BoolFlag base, Extensions ext) : cli::BoolFlag(std::move(base)), Extensions(std::move(ext)) {}
  bool Required() const override { return Extensions::Require; }
  bool Repeated() const override { return Repeat; }
  std::string Group() const override { return GroupID; }
};

// Capability queries that answer false or empty for a flag without the capability.
bool IsRequired(const cli::Flag& f);
bool IsRepeated(const cli::Flag& f);
std::string GroupOf(const cli::Flag& f);
std::string TargetOf(const cli::Flag& f);
// Whether the flag is a boolean (framework or extended) flag.
bool IsBool(const cli::Flag& f);

}  // namespace flag
