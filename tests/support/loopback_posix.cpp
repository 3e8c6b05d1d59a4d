/*
 * Gives UnderWine for builds other than Windows, where it is always false.
 */
#include "support/loopback.h"

namespace testsupport {

bool UnderWine() {
  return false;
}

}  // namespace testsupport
