// The names of the temporary files a save writes beside its target:
// ".<target name>.tmp-" and 16 lower-case hex digits. A save also finds the
// leftovers of killed saves by this name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The temporary name for a save of `target` (a bare file name).
std::string TempFileName(std::string_view target, uint64_t random);

// Whether a directory entry is a temporary file of a save of `target`.
bool IsTempFileName(std::string_view entry, std::string_view target);

}  // namespace platform
