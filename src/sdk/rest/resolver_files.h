// The resolver's files checked before a request: the resolver opens and
// reads them whole on its own, outside every time-out (some when the
// transfer is set up, /etc/hosts and the HOSTALIASES file at every lookup),
// so a pipe there would hold every request for ever and an endless device
// such as /dev/zero would spin a processor.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "sdk/rest/trust_store.h"

namespace rest {

// Each of files, and the file HOSTALIASES names, may be missing, a regular
// file or the null device; anything else is an error that names it.
base::Err CheckResolverFiles(const std::vector<std::string>& files, const EnvLookup& env);

}  // namespace rest
