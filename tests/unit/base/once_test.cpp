/*
 * base::Once runs its step until one call returns normally. A call that throws counts as not run,
 * so the next call tries again, and after a success later calls skip their step.
 */
#include "base/once.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Once, RunsTheStepOnceAndAgainOnlyAfterItThrew) {
  base::Once once;
  int runs = 0;
  auto failing = [&] {
    ++runs;
    throw std::runtime_error("stop");
  };
  EXPECT_THROW(once.Call(failing), std::runtime_error);
  EXPECT_THROW(once.Call(failing), std::runtime_error) << "a step that threw has not happened";
  once.Call([&] { ++runs; });
  once.Call([&] { ++runs; });
  // The two failing runs and the one successful run make 3, because the last call's step is
  // skipped.
  EXPECT_EQ(runs, 3);
}

}  // namespace
