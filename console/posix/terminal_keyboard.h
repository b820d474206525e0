// The Keyboard over a terminal in raw mode (terminal_session.h sets it up).
//
// Bytes are read with poll() and read() as they come, decoded into keys
// (key_decoder.h) and held in the program's own type-ahead queue, in the
// order they were typed. An Esc followed by nothing for `escapeWait` is the
// Esc key; bytes that follow sooner belong to its sequence (or make it Alt
// with a character). On a UTF-8 terminal the bytes of one character are one
// key, as they are for an unfinished character within the same wait. A
// burst of bytes ends when a read leaves the terminal with nothing more to
// give: a CR LF within one burst is one Enter.
//
// Break requests: Ctrl-\ (byte 28) typed on the terminal, and SIGINT
// delivered to the process (break_signal.h), are Ctrl-Break. Ctrl-C is the
// character 3 (raw mode keeps the terminal from making a signal of it).
//
// A stop and continue, or a change of the terminal's size (job_control.h),
// wakes a wait: the screen is shown again (setRedraw) and the wait goes on.
//
// When the terminal goes away (end of file or an error on read), every later
// wait ends at once: a pending read gets a break request, and key reads with
// nothing queued return key 0.
#ifndef TALVIK_CONSOLE_POSIX_TERMINAL_KEYBOARD_H_
#define TALVIK_CONSOLE_POSIX_TERMINAL_KEYBOARD_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "console/keyboard.h"
#include "console/posix/key_decoder.h"

namespace talvik {

class TerminalKeyboard : public Keyboard {
 public:
  // Reads keys from `fd` (which stays open while this lives), decoding
  // characters for a terminal of `style` (key_decoder.h), and installs the
  // SIGINT break handler.
  TerminalKeyboard(int fd, GlyphStyle style,
                   std::chrono::milliseconds escapeWait = std::chrono::milliseconds(50));

  std::optional<int> readKey(bool wakeOnBreak) override;
  void waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) override;
  // Also reads and drops the bytes the terminal already holds.
  void discardTypeAhead() override;
  bool breakRequested() const override;
  void clearBreakRequest() override;
  void setRedraw(std::function<void()> redraw) override { redraw_ = std::move(redraw); }

 private:
  using Clock = std::chrono::steady_clock;

  // Waits for bytes until `deadline` (none: without limit) or a break
  // arrives, and decodes what came. Returns after at most one read.
  void pump(std::optional<Clock::time_point> deadline);
  void take(const std::vector<int>& keys);
  // Decodes the `count` bytes of one read into `keys`; the burst ends with
  // a read that leaves the terminal with nothing more to give.
  void decodeRead(const unsigned char* bytes, std::size_t count, std::vector<int>& keys);
  // Reads and decodes every byte the terminal holds now, without waiting.
  void absorbAvailable();
  // Breaks that arrived so far, from keys and from SIGINT; grows only.
  std::uint64_t breakArrivals() const;

  int fd_;
  std::chrono::milliseconds escapeWait_;
  KeyDecoder decoder_;
  Clock::time_point lastByte_{};
  std::deque<int> queue_;
  std::uint64_t keyBreaks_ = 0;
  std::uint64_t clearedAt_ = 0;  // breakArrivals() at the last clear
  bool closed_ = false;
  std::function<void()> redraw_;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_TERMINAL_KEYBOARD_H_
