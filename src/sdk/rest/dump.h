// The head of a request as the trace shows it: the request line with
// HTTP/1.1, the Host line, the request's own headers sorted by name (one line
// per value), then an empty line; every line ends in CR LF; no body. Headers
// the transport adds while sending are not part of it.
#pragma once

#include <string>

#include "base/error.h"
#include "sdk/rest/transport.h"

namespace rest {

base::Result<std::string> DumpRequestHead(const HTTPRequest& request);

}  // namespace rest
