// Flag kinds that extend the framework's string and boolean flags with the
// marks the usage-line generator reads: a required mark, a repeatable mark,
// an exclusive-group id and a value name (cli::FlagMarks). Otherwise they
// behave exactly like the framework flags they extend.
#pragma once

#include <string>

#include "cli/flag.h"

namespace flag {

using Extensions = cli::FlagMarks;

class StringFlag : public cli::StringFlag {
 public:
  StringFlag() { Extended = true; }
  StringFlag(cli::StringFlag base, Extensions ext) : cli::StringFlag(std::move(base)) {
    static_cast<Extensions&>(*this) = std::move(ext);
    Extended = true;
  }
};

// A boolean shows no value, so its value name is never used.
class BoolFlag : public cli::BoolFlag {
 public:
  BoolFlag() { Extended = true; }
  BoolFlag(cli::BoolFlag base, Extensions ext) : cli::BoolFlag(std::move(base)) {
    static_cast<Extensions&>(*this) = std::move(ext);
    Extended = true;
  }
};

}  // namespace flag
