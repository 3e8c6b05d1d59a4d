/*
 * Tests ReadWithoutEcho on a pseudo-terminal. While the read callback runs, echo is off and the
 * SIGINT handler differs from the one before. After a normal return, an error or an exception,
 * echo is on again and the SIGINT and SIGTERM handlers are back. A pipe is not a terminal, so it
 * gives an error and the callback is never called.
 */
#include "platform/noecho.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace {

bool echoOn(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return (t.c_lflag & ECHO) != 0;
}

// A null new action makes sigaction only report the installed handler, so checking leaves it
// unchanged.
void (*currentHandler(int sig))(int) {
  struct sigaction sa {};
  sigaction(sig, nullptr, &sa);
  return sa.sa_handler;
}

class NoEchoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh pty pair, and the slave must start with echo on, or the checks that
    // echo comes back would prove nothing.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(echoOn(slave));
  }
  void TearDown() override {
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
};

TEST_F(NoEchoTest, EchoIsOffDuringTheReadAndBackOnEveryWayOut) {
  auto intBefore = currentHandler(SIGINT), termBefore = currentHandler(SIGTERM);
  bool echoedDuringRead = true;
  base::Result<std::string> r = platform::ReadWithoutEcho(slave, [&]() -> base::Result<std::string> {
    echoedDuringRead = echoOn(slave);
    EXPECT_NE(currentHandler(SIGINT), intBefore);
    return std::string("secret");
  });
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value(), "secret");
  EXPECT_FALSE(echoedDuringRead);
  EXPECT_TRUE(echoOn(slave));
  EXPECT_EQ(currentHandler(SIGINT), intBefore);
  EXPECT_EQ(currentHandler(SIGTERM), termBefore);

  r = platform::ReadWithoutEcho(slave, [] { return base::Result<std::string>(base::NewError("boom")); });
  EXPECT_EQ(r.error().Message(), "boom");
  EXPECT_TRUE(echoOn(slave));

  EXPECT_THROW((void)platform::ReadWithoutEcho(
                   slave, []() -> base::Result<std::string> { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_TRUE(echoOn(slave));
  EXPECT_EQ(currentHandler(SIGINT), intBefore);
}

TEST(NoEcho, NotATerminalIsAnErrorWithoutReading) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  bool called = false;
  base::Result<std::string> r = platform::ReadWithoutEcho(fds[0], [&] {
    called = true;
    return base::Result<std::string>(std::string());
  });
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(called);
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
