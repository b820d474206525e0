/*
 * Stands in for a keyboard without keys: a read answers at once, and a timed wait sleeps in poll()
 * until its deadline or a new break. A break is pending while the SIGINT count differs from
 * clearedAt_, so clearing one only moves that mark.
 */
#include "console/posix/no_keyboard.h"

#include <poll.h>

#include "console/posix/break_signal.h"
#include "console/posix/job_control.h"

namespace talvik {

NoKeyboard::NoKeyboard() {
  installBreakSignal();
  clearedAt_ = breakSignalCount();
}

std::optional<int> NoKeyboard::readKey(bool wakeOnBreak) {
  if (wakeOnBreak && breakRequested()) return std::nullopt;
  return 0;
}

void NoKeyboard::waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) {
  if (!timeout) return;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + *timeout;
  const std::uint32_t before = breakSignalCount();
  while (breakSignalCount() == before) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // Negative descriptors (no pipe) are passed over by poll().
    pollfd fds[2] = {{breakSignalFd(), POLLIN, 0}, {screenLossFd(), POLLIN, 0}};
    // Rounded up, since a last fraction of a millisecond cut to 0 would make the loop spin. The
    // cap keeps the cast within int; a longer wait takes further rounds.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    ::poll(fds, 2, static_cast<int>(ms < 1'000'000 ? ms : 1'000'000));
    if (fds[0].revents != 0) drainBreakSignal();
    if (fds[1].revents != 0) answerScreenLoss(redraw_);
  }
}

bool NoKeyboard::breakRequested() const { return breakSignalCount() != clearedAt_; }

void NoKeyboard::clearBreakRequest() {
  drainBreakSignal();
  clearedAt_ = breakSignalCount();
}

}  // namespace talvik
