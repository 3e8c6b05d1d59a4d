// The trace masker: a known secret planted in every place it masks (an
// Authorization header, an X-Auth-* header, a token in a query string, and a
// JSON access_token value), with the text around them from the fuzz input.
// The secret never survives.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "sdk/trace/sanitize.h"

namespace {

// Secrets as they look in practice: a JWT, an API key, a base64 text.
const char* const kSecrets[] = {
    "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJmdXp6In0.c2VjcmV0LXNpZ25hdHVyZQ",
    "Qm9ndXNBcGlLZXktMTIzNDU2Nzg5MGFiY2RlZg",
    "s3cr3t+Val/ue==",
    "7f3c9a1e-52b4-4d0e-9c1a-0b8f2e6d4a93",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::Reader in(data, size);
  const std::string secret = kSecrets[in.Byte() % 4];
  const uint8_t layout = in.Byte();
  std::string pieces[5];
  for (std::string& p : pieces) p = in.Until('\x1f');

  // Each header stands on a line of its own; the other pieces sit in the
  // fuzz text wherever it puts them.
  std::string text = pieces[0];
  text += "\nAuthorization: ";
  text += (layout & 1) ? "Bearer " : "";
  text += secret;
  text += (layout & 2) ? "\r\n" : "\n";
  text += pieces[1];
  text += "\nX-Auth-Refresh-Token: " + secret + "\n";
  text += pieces[2];
  text += (layout & 4) ? "?token=" : "&refresh_token=";
  text += secret;
  text += pieces[3];
  text += (layout & 8) ? "\"access_token\":\"" : "\"access_token\": \"";
  text += secret + "\"";
  text += pieces[4];

  const std::string masked = trace::Sanitize(text);
  // The fuzz text may hold the secret too; none of the planted ones survive.
  size_t inText = 0;
  for (const std::string& p : pieces) {
    for (size_t at = p.find(secret); at != std::string::npos; at = p.find(secret, at + 1)) ++inText;
  }
  size_t inMasked = 0;
  for (size_t at = masked.find(secret); at != std::string::npos; at = masked.find(secret, at + 1)) ++inMasked;
  FUZZ_CHECK_MSG(inMasked <= inText, masked);
  if (inText == 0) FUZZ_CHECK_MSG(inMasked == 0, masked);
  return 0;
}
