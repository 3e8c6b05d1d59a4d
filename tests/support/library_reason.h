// Error texts that end in a library's own reason (libcurl's, the TLS
// library's, the JSON parser's, the loader's): tests check our part exactly
// and leave the library's wording to the library, whose next version may put
// it otherwise.
#pragma once

#include <string>

namespace testsupport {

// Whether the text is ours up to and including `ours`, a reason following.
inline bool OursThenLibraryReason(const std::string& text, const std::string& ours) {
  return text.size() > ours.size() && text.compare(0, ours.size(), ours) == 0;
}

}  // namespace testsupport
