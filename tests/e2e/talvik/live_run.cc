/*
 * Drives one child process over a pipe: the child writes output and errors to one end, and the
 * waits move bytes from the other into output_, where texts are counted. Bytes read and peak
 * memory come from /proc instead, so they are asked for while the child runs. waitForExit comes
 * last, since it reaps the child; the destructor kills and reaps one that is left.
 */
#include "tests/e2e/talvik/live_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace talvik::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The number after `key` in the /proc file `name` of process `pid`; -1
// when there is none.
long long procField(pid_t pid, const char* name, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  for (std::string line; std::getline(in, line);) {
    // stoll skips the blanks before the number and stops at the unit, so "VmHWM: 5120 kB" gives
    // 5120.
    if (line.compare(0, key.size(), key) == 0) return std::stoll(line.substr(key.size()));
  }
  return -1;
}

// AddressSanitizer told to keep only a little freed memory in quarantine:
// otherwise a sanitized program that allocates and frees as it goes grows
// by what it freed, and memory that grows with the input could not be told
// from it.
std::string sanitizerOptions() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (given != nullptr ? std::string(given) + ":" : "") +
         "quarantine_size_mb=1";
}

}  // namespace

LiveRun::LiveRun(const TempDir& dir, const std::function<bool()>& setUpInput) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  ChildStreams streams;
  streams.output = fds[1];
  streams.errors = fds[1];
  streams.setUp = setUpInput;
  // The parent's write end is closed right after the start; if it stayed open, read would never
  // report the end of the output.
  child_ = start({.workingDir = dir.path(), .environment = {sanitizerOptions()}}, streams);
  ::close(fds[1]);
  out_ = fds[0];
}

LiveRun::~LiveRun() {
  // After waitForExit child_ is -1, which kill would take as every process it may signal.
  if (child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool LiveRun::readMore(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  if (out_ < 0 || left.count() <= 0) return false;
  pollfd fd{out_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
  char buf[65536];
  const ssize_t n = ::read(out_, buf, sizeof buf);
  if (n <= 0) return false;
  output_.append(buf, static_cast<std::size_t>(n));
  return true;
}

bool LiveRun::waitForOutput(std::string_view text, long times) {
  if (text != counting_) {
    counting_ = text;
    counted_ = 0;
    found_ = 0;
  }
  const auto until = Clock::now() + kHangGuard;
  for (;;) {
    // counted_ moves only past a match, so a text split between two reads is still found, and a
    // later call with the same text continues the count.
    for (std::size_t at; (at = output_.find(counting_, counted_)) != std::string::npos;) {
      ++found_;
      counted_ = at + counting_.size();
    }
    if (found_ >= times) return true;
    if (!readMore(until)) return false;
  }
}

bool LiveRun::waitForBytesRead(long long bytes) const {
  const auto until = Clock::now() + kHangGuard;
  while (procField(child_, "io", "rchar:") < bytes) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

long LiveRun::peakMemoryKib() const {
  return static_cast<long>(procField(child_, "status", "VmHWM:"));
}

void LiveRun::signal(int sig) const { ::kill(child_, sig); }

int LiveRun::waitForExit() {
  const auto until = Clock::now() + kHangGuard;
  // Draining first keeps the child from blocking on a full pipe before it can exit.
  while (readMore(until)) {
  }
  int status = 0;
  for (;;) {
    if (::waitpid(child_, &status, WNOHANG) == child_) break;
    if (Clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace talvik::e2e
