// The two halves of the command tree as the command tests name them, and the
// joining of argument lists the tables build.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct Half {
  const char* word;
  const char* keyFlag;
};
inline constexpr Half kHalves[] = {{"logging", "--logdna-ingestion-key"},
                                   {"monitoring", "--sysdig-access-key"}};

using Args = std::vector<std::string>;

inline Args join(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace testsupport
