#include "console/posix/no_keyboard.h"

#include <poll.h>

#include "console/posix/break_signal.h"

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
    pollfd fd{breakSignalFd(), POLLIN, 0};
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    ::poll(&fd, fd.fd >= 0 ? 1 : 0, static_cast<int>(ms < 1'000'000 ? ms : 1'000'000));
    if (fd.revents != 0) drainBreakSignal();
  }
}

bool NoKeyboard::breakRequested() const { return breakSignalCount() != clearedAt_; }

void NoKeyboard::clearBreakRequest() {
  drainBreakSignal();
  clearedAt_ = breakSignalCount();
}

}  // namespace talvik
