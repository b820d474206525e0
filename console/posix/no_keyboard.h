// The Keyboard when standard input is redirected: there are no keys.
// readKey returns key 0 at once; waitForNewKey lets the time pass (ending
// early when a break request arrives) and returns at once when there is no
// limit. A SIGINT delivered to the process is still a break request
// (break_signal.h).
#ifndef TALVIK_CONSOLE_POSIX_NO_KEYBOARD_H_
#define TALVIK_CONSOLE_POSIX_NO_KEYBOARD_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "console/keyboard.h"

namespace talvik {

class NoKeyboard : public Keyboard {
 public:
  // Installs the SIGINT break handler.
  NoKeyboard();

  // nullopt when `wakeOnBreak` and a break request is pending, else 0.
  std::optional<int> readKey(bool wakeOnBreak) override;
  void waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) override;
  void discardTypeAhead() override {}
  bool breakRequested() const override;
  void clearBreakRequest() override;
  // Called when a stop and continue, or a change of the terminal's size,
  // wakes the timed wait.
  void setRedraw(std::function<void()> redraw) override { redraw_ = std::move(redraw); }

 private:
  std::uint32_t clearedAt_ = 0;
  std::function<void()> redraw_;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_NO_KEYBOARD_H_
