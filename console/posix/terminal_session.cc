/*
 * Picks the console's devices by asking whether each descriptor is a terminal, and gives the
 * terminal back at the end. start() checks the size, installs the signal handlers, enters raw mode
 * and then builds the display; a refusal on the way returns nullptr with its message. The session
 * owns the devices, and devices() only lends them out. finish() writes pending output before it
 * restores the terminal, and the destructor runs it too.
 */
#include "console/posix/terminal_session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/posix/ansi_display.h"
#include "console/posix/break_signal.h"
#include "console/posix/glyph_encoder.h"
#include "console/posix/job_control.h"
#include "console/posix/no_keyboard.h"
#include "console/posix/stdin_line_input.h"
#include "console/posix/terminal_keyboard.h"
#include "console/posix/terminal_size.h"
#include "console/posix/transcript_display.h"

namespace talvik {

std::unique_ptr<TerminalSession> TerminalSession::start(std::string& refusal, int inFd,
                                                        int outFd) {
  const bool inTerminal = ::isatty(inFd) == 1;
  const bool outTerminal = ::isatty(outFd) == 1;
  int rows = 25;
  if (outTerminal) {
    if (const auto size = terminalSize(outFd)) {
      if (terminalTooSmall(*size)) {
        refusal = terminalTooSmallMessage(*size);
        return nullptr;
      }
      // 24 rows give 24 and 60 give 25; without a reported size it stays 25.
      rows = std::min(size->rows, 25);
    }
  }

  // The break handler first: a SIGINT must never end the process while the
  // terminal is in raw mode.
  installBreakSignal();
  // On a terminal, a stop gives it back and the continuation takes it again
  // and redraws; a redirected run keeps the default handling.
  if (inTerminal || outTerminal) installJobControlSignals();
  // The constructor is private, out of make_unique's reach. From here on an early return runs
  // finish() through the destructor.
  std::unique_ptr<TerminalSession> session(new TerminalSession());
  const GlyphStyle style = glyphStyleFromEnvironment();
  session->charset_ = style == GlyphStyle::kUtf8 ? LocaleCharset::kUtf8 : LocaleCharset::kBytes;
  if (inTerminal) {
    if (!session->guard_.enterRawMode(inFd)) {
      refusal = std::string("talvik cannot set up the terminal: ") + std::strerror(errno);
      return nullptr;
    }
    session->keyboard_ = std::make_unique<TerminalKeyboard>(inFd, style);
  } else {
    session->keyboard_ = std::make_unique<NoKeyboard>();
    session->answers_ = std::make_unique<StdinLineInput>(inFd, kMaxAnswerLength, session->charset_);
  }
  if (outTerminal) {
    // Noted before the display exists, so none of its output can come first.
    session->guard_.noteOutputModes(outFd, AnsiDisplay::kUndoModes);
    auto terminal = std::make_unique<AnsiDisplay>(outFd, style, rows);
    // Moving the unique_ptr leaves the object in place, so this pointer stays good.
    session->terminal_ = terminal.get();
    session->display_ = std::move(terminal);
  } else {
    auto transcript = std::make_unique<TranscriptDisplay>(outFd, style);
    session->transcript_ = transcript.get();
    session->display_ = std::move(transcript);
  }
  session->interactive_ = inTerminal && outTerminal;
  return session;
}

TerminalSession::~TerminalSession() { finish(); }

ConsoleDevices TerminalSession::devices() {
  return ConsoleDevices{*display_, *keyboard_, answers_.get(), interactive_};
}

int TerminalSession::outputError() const {
  if (transcript_ != nullptr) return transcript_->outputError();
  return terminal_ != nullptr ? terminal_->outputError() : 0;
}

void TerminalSession::finish() {
  // When raw mode was refused there is no display yet, and both branches are passed over.
  if (transcript_ != nullptr) {
    transcript_->finish();
  } else if (display_) {
    display_->flush();
  }
  guard_.restore();
}

}  // namespace talvik
