// Exchanges as the trace shows them.
#pragma once

#include <string>

#include "base/error.h"
#include "sdk/rest/transport.h"

namespace rest {

// The head of a request: the request line with HTTP/1.1, the Host line, the
// request's own headers sorted by name (one line per value), then an empty
// line; every line ends in CR LF; no body. Headers the transport adds while
// sending are not part of it.
base::Result<std::string> DumpRequestHead(const HTTPRequest& request);

// A reply as a trace format's %v and %#v show it (render::Value finds it by
// argument-dependent lookup): status, code, protocol and headers; the body
// is left out.
std::string RenderValue(const Response& r, bool detailed);

}  // namespace rest
