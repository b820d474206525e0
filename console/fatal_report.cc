/*
 * Prints the closing report of a failed or interrupted program and works out its exit status.
 * reportFatalFailure and reportBreak write their own text and then hand over to endProgram, which
 * holds the screen for a key when a person is at the terminal. None of them ends the process; the
 * status is returned to the caller.
 */
#include "console/fatal_report.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/failure_table.h"

namespace talvik {
namespace {

constexpr std::string_view kModuleName = "TALVIK  ";
// Keys pressed just before the key prompt appears must not answer it: they
// are discarded after this delay.
constexpr std::chrono::milliseconds kKeyWaitDelay{250};

std::string codeAddressText(std::uint32_t address) {
  // Two groups of four digits, the colon and the terminating zero fill the ten bytes exactly;
  // 0x12345678 gives 1234:5678.
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(address >> 16),
                static_cast<unsigned>(address & 0xFFFFu));
  return text;
}

int exitStatus(FailureCode pending) {
  if (pending.ok()) return kExitNormal;
  if (pending == failures::kBreakRequest) return kExitBreak;
  // A failure numbered 0 (class 144) must not look like success.
  return pending.number() != 0 ? pending.number() : 1;
}

}  // namespace

int reportFatalFailure(Console& console, FailureCode code, FailureLocation location) {
  console.lineBreak();
  std::string report = failureText(code);
  const MessageClass cls = code.messageClass();
  // Other message classes print their text alone, without line, module and address.
  if (cls == MessageClass::kFailure || cls == MessageClass::kSevere) {
    using namespace console_messages;
    report += consoleMessage(kIn);
    report += consoleMessage(kLine);
    report += std::to_string(location.reportLineNumber);
    report += consoleMessage(kOf);
    report += consoleMessage(kModule);
    report += kModuleName;
    report += consoleMessage(kAtAddress);
    report += codeAddressText(location.codeAddress);
  }
  console.printText(report);
  console.lineBreak();
  return endProgram(console, code);
}

int reportBreak(Console& console) {
  console.discardTypeAhead();
  console.printText(consoleMessage(console_messages::kBreak));
  return endProgram(console, failures::kBreakRequest);
}

int endProgram(Console& console, FailureCode pending) {
  if (pending.failed() && pending.messageClass() != MessageClass::kStartUp &&
      console.interactive()) {
    console.lineBreak();
    console.printText(consoleMessage(console_messages::kHitAnyKey));
    // The order matters: prompt, delay, discard, read. Discarding before the delay would let a key
    // struck during it answer the prompt.
    std::this_thread::sleep_for(kKeyWaitDelay);
    console.discardTypeAhead();
    console.readKey();
    console.lineBreak();
  }
  console.flush();
  return exitStatus(pending);
}

}  // namespace talvik
