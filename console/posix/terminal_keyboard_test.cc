/*
 * Types bytes into one side of a pseudo-terminal and checks which keys, breaks and ends of waits a
 * TerminalKeyboard makes of them on the other. The fixture puts the terminal side in raw mode, so
 * bytes such as 3 and 28 arrive as data and not as signals. Where the moment of arrival matters, a
 * second thread types or sends SIGINT while the test waits.
 */
#include "console/posix/terminal_keyboard.h"

#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "console/posix/raw_mode.h"
#include "tests/support/pty_pair.h"

namespace talvik {
namespace {

using std::chrono::milliseconds;

class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    termios settings{};
    ASSERT_EQ(tcgetattr(pty.terminal(), &settings), 0);
    const termios raw = rawSettings(settings);
    ASSERT_EQ(tcsetattr(pty.terminal(), TCSANOW, &raw), 0);
    // The SIGINT count is not the keyboard's own, so a signal from an earlier test must not read
    // as a break here.
    keyboard.clearBreakRequest();
  }

  // Types `bytes` from another thread after a short while.
  std::thread typeLater(std::string bytes) {
    // `bytes` is copied because the thread outlives this call; the test must join it before the
    // fixture goes, since it uses `pty`.
    return std::thread([this, bytes] {
      std::this_thread::sleep_for(milliseconds(100));
      pty.type(bytes);
    });
  }

  // Declared before the keyboard, whose initializer takes its descriptor.
  PtyPair pty;
  TerminalKeyboard keyboard{pty.terminal(), GlyphStyle::kUtf8, milliseconds(20)};
};

TEST_F(TerminalKeyboardTest, KeysComeInTheOrderTyped) {
  pty.type("ab\x1b[Dc\x03\r\x7f\x1b[3~");
  for (int expected : {int{'a'}, int{'b'}, int{kKeyLeft}, int{'c'}, int{kKeyCtrlC}, int{kKeyEnter},
                       int{kKeyBackspace}, int{kKeyDelete}}) {
    EXPECT_EQ(keyboard.readKey(true), expected);
  }
}

TEST_F(TerminalKeyboardTest, ALoneEscIsTheEscKeyAfterTheWait) {
  pty.type("\x1b");
  EXPECT_EQ(keyboard.readKey(true), kKeyEscape);
  // Typed only once Esc was returned; within the 20 ms the two would be one Alt key.
  pty.type("x");
  EXPECT_EQ(keyboard.readKey(true), 'x');
}

// Typed as a UTF-8 terminal sends them: é, Alt+x, then é once more. Each is
// one key, and nothing of them is left for the next read.
TEST_F(TerminalKeyboardTest, ACharacterOrAnAltKeyIsOneKey) {
  pty.type("\xC3\xA9");
  EXPECT_EQ(keyboard.readKey(true), 0x82);
  pty.type("\x1bx");
  EXPECT_EQ(keyboard.readKey(true), kKeyOther);
  pty.type("\xC3");
  std::thread typist = typeLater("\xA9");  // the rest of it in a read of its own
  // The wait ends after about 20 ms, when the decoder gives up on C3; A9 comes at about 100 ms and
  // is decoded alone.
  keyboard.waitForNewKey(std::chrono::seconds(10));
  typist.join();
  EXPECT_EQ(keyboard.readKey(true), kKeyOther) << "the wait ends an unfinished character";
  EXPECT_EQ(keyboard.readKey(true), kKeyOther) << "its rest is no character either";
  pty.type("z");
  EXPECT_EQ(keyboard.readKey(true), 'z');
}

TEST_F(TerminalKeyboardTest, CtrlJAfterEnterIsAnotherEnter) {
  pty.type("\r\na");  // one burst: one Enter
  EXPECT_EQ(keyboard.readKey(true), kKeyEnter);
  EXPECT_EQ(keyboard.readKey(true), 'a');
  pty.type("\r");
  EXPECT_EQ(keyboard.readKey(true), kKeyEnter);
  // The CR's burst ended when its read left the terminal empty, so this LF is an Enter of its own.
  std::thread typist = typeLater("\nb");
  EXPECT_EQ(keyboard.readKey(true), kKeyEnter);
  typist.join();
  EXPECT_EQ(keyboard.readKey(true), 'b');
}

TEST_F(TerminalKeyboardTest, WaitForNewKeyIgnoresTypeAheadAndKeepsTheNewKey) {
  pty.type("a");  // typed before the wait
  std::thread typist = typeLater("b");
  // 'a' is absorbed first and makes the queue 1 long; the wait ends when 'b' makes it 2.
  keyboard.waitForNewKey(std::chrono::seconds(10));
  typist.join();
  EXPECT_EQ(keyboard.readKey(true), 'a');
  EXPECT_EQ(keyboard.readKey(true), 'b');
}

TEST_F(TerminalKeyboardTest, WaitForNewKeyEndsAfterTheTimeout) {
  pty.type("a");
  const auto start = std::chrono::steady_clock::now();
  keyboard.waitForNewKey(milliseconds(150));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(150));
  EXPECT_EQ(keyboard.readKey(true), 'a');
}

TEST_F(TerminalKeyboardTest, CtrlBackslashIsABreakRequestNotAKey) {
  pty.type("x\x1cy");
  EXPECT_EQ(keyboard.readKey(false), 'x');
  EXPECT_TRUE(keyboard.breakRequested());
  // The break goes ahead of the queued 'y', which stays for a read that does not wake on breaks.
  EXPECT_EQ(keyboard.readKey(true), std::nullopt);
  EXPECT_EQ(keyboard.readKey(false), 'y');
  keyboard.clearBreakRequest();
  EXPECT_FALSE(keyboard.breakRequested());
}

TEST_F(TerminalKeyboardTest, SigintIsABreakRequestAndWakesAWait) {
  std::thread sender([] {
    std::this_thread::sleep_for(milliseconds(100));
    ::kill(::getpid(), SIGINT);
  });
  EXPECT_EQ(keyboard.readKey(true), std::nullopt);
  sender.join();
  EXPECT_TRUE(keyboard.breakRequested());
  // Without this clear, the last check would pass on the first signal alone.
  keyboard.clearBreakRequest();
  EXPECT_FALSE(keyboard.breakRequested());

  std::thread second([] {
    std::this_thread::sleep_for(milliseconds(100));
    ::kill(::getpid(), SIGINT);
  });
  keyboard.waitForNewKey(std::nullopt);  // ends through the break alone
  second.join();
  EXPECT_TRUE(keyboard.breakRequested());
}

TEST_F(TerminalKeyboardTest, DiscardDropsQueuedKeysAndBytesTheTerminalHolds) {
  pty.type("ab");
  EXPECT_EQ(keyboard.readKey(true), 'a');  // 'b' is now queued
  pty.type("cd\x1b[A");
  // Lets the bytes reach the terminal side; any that came after the discard would be read as keys.
  std::this_thread::sleep_for(milliseconds(50));
  keyboard.discardTypeAhead();
  pty.type("e");
  EXPECT_EQ(keyboard.readKey(true), 'e');
}

TEST(TerminalKeyboard, AClosedTerminalEndsWaits) {
  auto pty = std::make_unique<PtyPair>();
  ASSERT_TRUE(pty->ok());
  // A descriptor of the test's own stays open past pty.reset(), so the keyboard meets a hang-up
  // and not a closed descriptor.
  const int terminal = ::dup(pty->terminal());
  TerminalKeyboard keyboard(terminal, GlyphStyle::kAscii, milliseconds(20));
  keyboard.clearBreakRequest();
  pty.reset();  // the other side hangs up
  EXPECT_EQ(keyboard.readKey(true), std::nullopt);
  EXPECT_EQ(keyboard.readKey(false), 0);
  // Has no timeout and returns only because the keyboard has noted the terminal as closed.
  keyboard.waitForNewKey(std::nullopt);
  ::close(terminal);
}

}  // namespace
}  // namespace talvik
