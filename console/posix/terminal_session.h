// The console's devices for the program's standard input and output, set up
// the way the program runs them. The program's entry point creates one
// session, builds the Console over devices(), and calls finish() before it
// returns the exit status.
//
//   standard input   standard output   devices
//   terminal         terminal          TerminalKeyboard (raw mode), AnsiDisplay; interactive
//   terminal         redirected        TerminalKeyboard (raw mode), TranscriptDisplay
//   redirected       terminal          NoKeyboard + StdinLineInput, AnsiDisplay
//   redirected       redirected        NoKeyboard + StdinLineInput, TranscriptDisplay
//
// Glyphs outside ASCII are UTF-8 when the locale (LC_ALL, LC_CTYPE, LANG)
// names a UTF-8 codeset, '?' otherwise; the keyboard then reads typed
// characters as UTF-8 too. SIGINT is a break request in every
// case (break_signal.h). The terminal is given back as it was on every way
// out, signals and crashes included (raw_mode.h), and for the time of a
// stop; when either side is a terminal, a continued program takes raw mode
// again and redraws the screen whole, as it does when the terminal changes
// its size (job_control.h).
#ifndef TALVIK_CONSOLE_POSIX_TERMINAL_SESSION_H_
#define TALVIK_CONSOLE_POSIX_TERMINAL_SESSION_H_

#include <memory>
#include <string>

#include "base/code_page_437.h"
#include "console/console.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "console/line_input.h"
#include "console/posix/raw_mode.h"

namespace talvik {

class AnsiDisplay;
class TranscriptDisplay;

class TerminalSession {
 public:
  // Sets up the devices for `inFd` and `outFd`. Returns nullptr and sets
  // `refusal` to the message for standard error (the program then ends
  // with exit status 1) when the terminal is smaller than 80 x 24 or
  // refuses raw mode; nothing is changed on the terminal then.
  // REQUIRES: at most one session exists at a time.
  static std::unique_ptr<TerminalSession> start(std::string& refusal, int inFd = 0,
                                                int outFd = 1);

  // finish().
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // The devices for the Console; they live as long as the session.
  ConsoleDevices devices();

  // The locale's character set: typed characters and redirected lines are
  // read in it, and the program's file names are formed in it.
  LocaleCharset charset() const { return charset_; }

  // Flushes the display (a transcript's open last line is ended) and gives
  // the terminal back. Idempotent; call it before the process ends.
  void finish();

  // The errno of the first write to standard output the system refused; 0
  // while none was. Meant for after finish(), which writes the last of it.
  int outputError() const;

 private:
  TerminalSession() = default;

  TerminalGuard guard_;
  std::unique_ptr<Display> display_;
  TranscriptDisplay* transcript_ = nullptr;  // display_ when it is a transcript
  AnsiDisplay* terminal_ = nullptr;          // display_ when it is the terminal
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<LineInput> answers_;
  bool interactive_ = false;
  LocaleCharset charset_ = LocaleCharset::kBytes;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_TERMINAL_SESSION_H_
