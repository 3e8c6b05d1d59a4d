// URLs as the HTTP layer needs them: split into parts and put back together,
// query escaping, and the form encoding of named values (names sorted,
// values of one name in their order).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace url {

// Named values of a query or a form body.
using Values = std::map<std::string, std::vector<std::string>>;

// Escapes a text for use as a query name or value: letters, digits and
// "-_.~" stay, a blank becomes "+", every other byte is %XX.
std::string QueryEscape(std::string_view s);
// The reverse; "+" is a blank. Fails on a malformed escape.
base::Result<std::string> QueryUnescape(std::string_view s);

// Escapes what a URL path cannot hold as it is: letters, digits, "-_.~",
// the sub-delimiters, ":", "@" and "/" stay, every other byte is %XX.
std::string PathEscape(std::string_view s);
// Every well-formed %XX decoded; anything else, a malformed escape and "+"
// included, kept as it is.
std::string PercentDecode(std::string_view s);

// "a=1&b=2&b=3": names sorted, each name and value query-escaped.
std::string Encode(const Values& values);
// Parses a query; pairs whose name or value does not unescape are dropped.
Values ParseQuery(std::string_view query);

// A parsed absolute or relative URL. Path, RawQuery and Fragment keep the
// text as written (escapes included).
struct URL {
  std::string Scheme;
  std::string User;  // user information before "@", as written
  std::string Host;  // host, with ":port" when given
  std::string Path;
  std::string RawQuery;
  bool ForceQuery = false;  // a "?" with nothing after it
  std::string Fragment;
  bool HasAuthority = false;  // the URL had "//"

  // The host without the port or the IPv6 brackets.
  std::string Hostname() const;
  std::string Port() const;
  // The port as a number: fallback when none is written (and for a port
  // that Parse refuses, which a parsed URL never has).
  uint16_t PortNumber(uint16_t fallback) const;
  // Path (or "/") with "?" and the query when there is one.
  std::string RequestURI() const;
  std::string String() const;
};

// Joins path elements with "/" and cleans the result: empty elements are
// skipped, duplicate slashes and "." and ".." segments removed. A join that
// starts with "/" stays rooted; an empty join is empty.
std::string JoinPath(const std::vector<std::string_view>& elements);

// The URL as it may be shown: the password of its user information (what
// follows the first ":" before the host's "@") replaced by mask. Text that
// does not parse as a URL is handled the same way, so a malformed setting
// cannot slip its password past.
std::string Redacted(std::string_view text, std::string_view mask);
// The password of a URL's user information, as written (empty when none).
std::string_view Password(std::string_view text);

// Parses a URL. Control characters, a scheme that starts with anything but a
// letter, a port that is not a number from 1 to 65535 and malformed
// %-escapes are errors.
base::Result<URL> Parse(std::string_view text);

}  // namespace url
