#include "console/posix/terminal_keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/posix/break_signal.h"
#include "console/posix/job_control.h"

namespace talvik {
namespace {

// Milliseconds from now until `deadline` for poll(), rounded up; -1 without one.
int pollTimeout(std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = *deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::nanoseconds::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(ms);
}

// True when `fd` holds a byte to read right now.
bool byteReady(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && p.revents != 0;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, GlyphStyle style, std::chrono::milliseconds escapeWait)
    : fd_(fd), escapeWait_(escapeWait), decoder_(style) {
  installBreakSignal();
  clearedAt_ = breakArrivals();
}

std::uint64_t TerminalKeyboard::breakArrivals() const { return keyBreaks_ + breakSignalCount(); }

bool TerminalKeyboard::breakRequested() const { return breakArrivals() != clearedAt_; }

void TerminalKeyboard::clearBreakRequest() {
  drainBreakSignal();
  clearedAt_ = breakArrivals();
}

void TerminalKeyboard::take(const std::vector<int>& keys) {
  for (int key : keys) {
    if (key == kKeyBreak) {
      ++keyBreaks_;
    } else {
      queue_.push_back(key);
    }
  }
}

void TerminalKeyboard::decodeRead(const unsigned char* bytes, std::size_t count,
                                  std::vector<int>& keys) {
  for (std::size_t i = 0; i < count; ++i) decoder_.feed(bytes[i], keys);
  lastByte_ = Clock::now();
  if (!byteReady(fd_)) decoder_.endOfBurst();
}

void TerminalKeyboard::pump(std::optional<Clock::time_point> deadline) {
  if (closed_) return;
  std::vector<int> keys;
  if (decoder_.pending()) {
    const auto escapeEnd = lastByte_ + escapeWait_;
    if (Clock::now() >= escapeEnd) {
      decoder_.timeout(keys);
      take(keys);
      return;
    }
    if (!deadline || escapeEnd < *deadline) deadline = escapeEnd;
  }
  // Negative descriptors (no pipe) are passed over by poll().
  pollfd fds[3] = {{fd_, POLLIN, 0}, {breakSignalFd(), POLLIN, 0}, {screenLossFd(), POLLIN, 0}};
  const int ready = ::poll(fds, 3, pollTimeout(deadline));
  if (ready < 0) return;  // EINTR: the caller looks at the clock and the breaks again
  if (fds[1].revents != 0) drainBreakSignal();  // the count tells the break
  if (fds[2].revents != 0) answerScreenLoss(redraw_);
  if (fds[0].revents == 0) return;
  unsigned char bytes[256];
  const ssize_t n = ::read(fd_, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    closed_ = true;
    decoder_.timeout(keys);
    take(keys);
    ++keyBreaks_;
    return;
  }
  decodeRead(bytes, static_cast<std::size_t>(n), keys);
  take(keys);
}

std::optional<int> TerminalKeyboard::readKey(bool wakeOnBreak) {
  for (;;) {
    if (wakeOnBreak && breakRequested()) return std::nullopt;
    if (!queue_.empty()) {
      const int key = queue_.front();
      queue_.pop_front();
      return key;
    }
    if (closed_) return 0;
    pump(std::nullopt);
  }
}

void TerminalKeyboard::absorbAvailable() {
  std::vector<int> keys;
  unsigned char bytes[256];
  while (!closed_ && byteReady(fd_)) {
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n <= 0) break;
    decodeRead(bytes, static_cast<std::size_t>(n), keys);
  }
  take(keys);
}

void TerminalKeyboard::waitForNewKey(std::optional<std::chrono::nanoseconds> timeout) {
  // Keys typed before the call, even those the terminal still holds, are
  // type-ahead and do not end the wait.
  absorbAvailable();
  const std::size_t queuedBefore = queue_.size();
  const std::uint64_t breaksBefore = breakArrivals();
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  while (queue_.size() == queuedBefore && breakArrivals() == breaksBefore && !closed_) {
    if (deadline && Clock::now() >= *deadline) return;
    pump(deadline);
  }
}

void TerminalKeyboard::discardTypeAhead() {
  absorbAvailable();  // a Ctrl-\ among the bytes still counts as a break
  decoder_.reset();
  queue_.clear();
}

}  // namespace talvik
