#include "plugin/entry.h"

namespace entry {

int Main(int, char**) { return 0; }

}  // namespace entry
