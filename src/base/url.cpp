/*
 * URL handling: percent escaping and unescaping, query strings, splitting a URL into fields and
 * printing it back, host and port access, password masking and path joining. Parse cuts off the
 * fragment, then a scheme at the front, then the query, then reads the authority, and leaves the
 * remainder as the path. String and RequestURI reassemble those same fields. The escape checks
 * share escapedByte and the port checks share portValue, so Parse and PortNumber agree on which
 * ports are valid.
 */
#include "base/url.h"

#include <cctype>
#include <utility>

#include <fmt/format.h>

namespace url {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte of the %XX escape that starts at s[i], or -1 when there is none.
int escapedByte(std::string_view s, size_t i) {
  // An escape needs two characters after the percent sign, so "%4" at the end or "%G1" gives -1.
  if (s[i] != '%' || i + 2 >= s.size()) return -1;
  int high = hexValue(s[i + 1]);
  int low = hexValue(s[i + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

void appendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

bool validEscapes(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    if (escapedByte(s, i) < 0) return false;
    i += 2;
  }
  return true;
}

constexpr unsigned long kMaxPort = 65535;

// The number a port's digits name, or 0 for none in 1 to 65535 (empty, a
// character that is no digit, or out of range; no value can wrap).
uint16_t portValue(std::string_view port) {
  unsigned long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return 0;
    // Once value passes 65535 no more digits are added, so it stays below 655360 and cannot
    // overflow; "70000" and "0" both give 0.
    if (value <= kMaxPort) value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  return value > kMaxPort ? 0 : static_cast<uint16_t>(value);
}

base::Err parseError(std::string_view text, std::string_view why) {
  // The URL may carry a query with credentials; name only its length.
  return base::NewError(fmt::format("cannot parse URL ({} bytes): {}", text.size(), why));
}

}  // namespace

std::string QueryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      appendEscape(out, c);
    }
  }
  return out;
}

std::string PathEscape(std::string_view s) {
  // Path escaping keeps the sub-delimiters and ':', '@' and '/' literal, so "a b/c" becomes
  // "a%20b/c".
  static constexpr std::string_view kSubDelimsAndPath = "!$&'()*+,;=:@/";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (isUnreserved(c) || kSubDelimsAndPath.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      appendEscape(out, c);
    }
  }
  return out;
}

std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    int byte = escapedByte(s, i);
    // Lenient: a '%' not followed by two hex digits is copied literally, and '+' stays '+'.
    if (byte < 0) {
      out += s[i];
    } else {
      out += static_cast<char>(byte);
      i += 2;
    }
  }
  return out;
}

base::Result<std::string> QueryUnescape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      int byte = escapedByte(s, i);
      if (byte < 0) return base::NewError("invalid URL escape");
      out += static_cast<char>(byte);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Encode(const Values& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    std::string key = QueryEscape(name);
    for (const std::string& v : list) {
      // Pairs are joined by '&', each with its own escaped key, so a name k with values 1 and 2
      // gives "k=1&k=2".
      if (!out.empty()) out += '&';
      out += key;
      out += '=';
      out += QueryEscape(v);
    }
  }
  return out;
}

Values ParseQuery(std::string_view query) {
  Values out;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs and any pair holding ';' are skipped rather than failing the parse.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    // A pair without '=' gives an empty value: "a&b=2" yields a="" and b="2".
    std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    base::Result<std::string> n = QueryUnescape(name);
    base::Result<std::string> v = QueryUnescape(value);
    // A pair whose name or value has a bad escape is dropped alone; repeated names collect their
    // values in order.
    if (!n.ok() || !v.ok()) continue;
    out[n.value()].push_back(v.value());
  }
  return out;
}

std::string URL::Hostname() const {
  if (!Host.empty() && Host[0] == '[') {
    size_t close = Host.find(']');
    // A bracketed host yields the text between the brackets; otherwise it yields everything before
    // the last ':'.
    return Host.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return Host.substr(0, Host.rfind(':'));
}

std::string URL::Port() const {
  size_t start = 0;
  // For a bracketed host the colon is searched only after ']', so colons inside the brackets are
  // skipped; a missing ']' gives no port.
  if (!Host.empty() && Host[0] == '[') start = Host.find(']');
  if (start == std::string::npos) return "";
  size_t colon = Host.find(':', start);
  return colon == std::string::npos ? "" : Host.substr(colon + 1);
}

uint16_t URL::PortNumber(uint16_t fallback) const {
  uint16_t value = portValue(Port());
  // An empty, non-numeric or out-of-range port, and port 0, all give the fallback.
  return value == 0 ? fallback : value;
}

std::string URL::RequestURI() const {
  std::string out = Path.empty() ? "/" : Path;
  // ForceQuery keeps a bare "?" for a URL written with an empty query.
  if (ForceQuery || !RawQuery.empty()) out += "?" + RawQuery;
  return out;
}

std::string URL::String() const {
  std::string out;
  if (!Scheme.empty()) out += Scheme + ":";
  if (HasAuthority || !Host.empty()) {
    out += "//";
    if (!User.empty()) out += User + "@";
    out += Host;
    if (!Path.empty() && Path[0] != '/') out += '/';
  }
  out += Path;
  if (ForceQuery || !RawQuery.empty()) out += "?" + RawQuery;
  if (!Fragment.empty()) out += "#" + Fragment;
  return out;
}

base::Result<URL> Parse(std::string_view text) {
  for (unsigned char c : text) {
    // Control bytes and DEL anywhere reject the URL before any field is read.
    if (c < 0x20 || c == 0x7f) return parseError(text, "invalid control character in URL");
  }
  URL u;
  std::string_view rest = text;
  // The fragment is cut at the first '#', so any later '?' or '#' belongs to it.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
    u.Fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  // Scheme: letters first, then letters, digits, "+", "-", "."; ends at ":".
  for (size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) continue;
    if (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) continue;
    if (c == ':') {
      // A text starting with ':' has an empty scheme and is an error.
      if (i == 0) return parseError(text, "missing protocol scheme");
      u.Scheme = std::string(rest.substr(0, i));
      for (char& s : u.Scheme) s = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
      rest = rest.substr(i + 1);
    }
    // A character that is neither a scheme character nor ':' ends the search with no scheme, so
    // "/a:b" and "1a:b" keep all their text.
    break;
  }
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    u.RawQuery = std::string(rest.substr(q + 1));
    // ForceQuery records a '?' with nothing after it, so String can print it again.
    u.ForceQuery = u.RawQuery.empty();
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    u.HasAuthority = true;
    rest = rest.substr(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // The last '@' splits off the user information, so an '@' inside a password stays in User.
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      u.User = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    u.Host = std::string(authority);
    if (!validEscapes(u.Host)) return parseError(text, "invalid URL escape in host");
    // The port is read before the bracket check; for an unclosed '[' Port returns empty, so the
    // bracket error is the one reported.
    std::string port = u.Port();
    if (!u.Host.empty() && u.Host[0] == '[' && u.Host.find(']') == std::string::npos) {
      return parseError(text, "missing ']' in host");
    }
    // An empty port (a "host:") means the scheme's default. Leading zeros
    // are allowed; the value must name a TCP port, which no cast may wrap.
    if (port.find_first_not_of("0123456789") != std::string::npos) return parseError(text, "invalid port");
    if (!port.empty() && portValue(port) == 0) return parseError(text, "port out of range (1 to 65535)");
  }
  u.Path = std::string(rest);
  if (!validEscapes(u.Path)) return parseError(text, "invalid URL escape in path");
  return u;
}

namespace {

// Where the password of the user information lies in text, as offset and
// length; length 0 when there is none.
std::pair<size_t, size_t> passwordSpan(std::string_view text) {
  size_t scheme = text.find("://");
  if (scheme == std::string_view::npos) return {0, 0};
  size_t start = scheme + 3;
  size_t end = text.find_first_of("/?#", start);
  std::string_view authority = text.substr(start, end == std::string_view::npos ? end : end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return {0, 0};
  size_t colon = authority.find(':');
  // The colon must be the first one in the authority and lie before the last '@'; a colon only in
  // the host part means no password.
  if (colon == std::string_view::npos || colon > at) return {0, 0};
  return {start + colon + 1, at - colon - 1};
}

}  // namespace

std::string_view Password(std::string_view text) {
  auto [at, n] = passwordSpan(text);
  return text.substr(at, n);
}

std::string Redacted(std::string_view text, std::string_view mask) {
  auto [at, n] = passwordSpan(text);
  std::string out(text);
  if (n > 0) out.replace(at, n, mask);
  return out;
}

std::string JoinPath(const std::vector<std::string_view>& elements) {
  std::string joined;
  for (std::string_view e : elements) {
    if (e.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += e;
  }
  if (joined.empty()) return "";
  bool rooted = joined[0] == '/';
  // Segments kept so far; ".." removes the last one, or stays at the front
  // of a relative path that has nothing left to remove.
  std::vector<std::string_view> kept;
  size_t leadingUp = 0;
  std::string_view rest(joined);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // Only segments after the leading run of ".." can be removed; those ".." are never popped.
      if (kept.size() > leadingUp) {
        kept.pop_back();
      } else if (!rooted) {
        kept.push_back(seg);
        ++leadingUp;
      }
      continue;
    }
    kept.push_back(seg);
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // A path that cleans to nothing, such as "a/..", gives "."; only all-empty input gives the empty
  // string.
  return out.empty() ? "." : out;
}

}  // namespace url
