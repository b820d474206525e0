/*
 * Checks the keyless keyboard with real SIGINTs sent to the test process itself, which the handler
 * installed by the constructor turns into break requests.
 */
#include "console/posix/no_keyboard.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace talvik {
namespace {

using std::chrono::milliseconds;

TEST(NoKeyboard, ReadsKeyZeroAtOnceAndSigintIsABreak) {
  NoKeyboard keyboard;
  keyboard.clearBreakRequest();
  EXPECT_EQ(keyboard.readKey(true), 0);
  EXPECT_EQ(keyboard.readKey(false), 0);
  ::raise(SIGINT);
  EXPECT_TRUE(keyboard.breakRequested());
  EXPECT_EQ(keyboard.readKey(true), std::nullopt);
  // The read before this one reported the break but did not clear it; without wakeOnBreak it is
  // passed over.
  EXPECT_EQ(keyboard.readKey(false), 0);
  keyboard.clearBreakRequest();
  EXPECT_FALSE(keyboard.breakRequested());
}

TEST(NoKeyboard, WaitLetsTheTimePassUnlessABreakArrives) {
  NoKeyboard keyboard;
  auto start = std::chrono::steady_clock::now();
  keyboard.waitForNewKey(milliseconds(100));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));

  keyboard.waitForNewKey(std::nullopt);  // no limit: returns at once

  std::thread sender([] {
    std::this_thread::sleep_for(milliseconds(50));
    ::kill(::getpid(), SIGINT);
  });
  start = std::chrono::steady_clock::now();
  keyboard.waitForNewKey(std::chrono::seconds(30));
  // Joined before the checks, because destroying a thread that is still joinable ends the process.
  // The 30 seconds are only a bound: the signal is sent after about 50 ms.
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(keyboard.breakRequested());
}

}  // namespace
}  // namespace talvik
