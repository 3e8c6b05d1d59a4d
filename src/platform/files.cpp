#include "platform/files.h"

namespace platform {

base::Err WriteTempContent(std::string_view content, const Recheck& recheck, const TempFileSteps& steps,
                           bool& unsynced, int* rebuilds) {
  unsynced = false;
  base::Err err = steps.write(content);
  if (!err) err = steps.sync();
  // Rebuilds after a sync are checked again; the last one goes into place
  // unsynced.
  constexpr int kSyncedRebuilds = 3;
  for (int round = 0; !err && recheck; ++round) {
    base::Result<std::optional<std::string>> again = recheck();
    if (!again.ok()) return again.error();
    if (!again.value()) break;
    if (rebuilds) ++*rebuilds;
    err = steps.truncate();
    if (!err) err = steps.write(*again.value());
    if (err) break;
    if (round >= kSyncedRebuilds) {
      unsynced = true;
      break;
    }
    err = steps.sync();
  }
  return err;
}

}  // namespace platform
