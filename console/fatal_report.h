// The end of the program: the fatal report of an unhandled failure, the
// break report, and the common end with its optional key wait.
//
// These functions print and wait but do not end the process: they return
// the exit status for the entry point to end it with, after the terminal has
// been restored. The status is 0 after a normal end, the failure number
// after a fatal failure, and 130 after a break request.
#ifndef TALVIK_CONSOLE_FATAL_REPORT_H_
#define TALVIK_CONSOLE_FATAL_REPORT_H_

#include <cstdint>
#include <string>

#include "base/failure_code.h"
#include "base/failure_table.h"  // failureText, which the reports print
#include "console/console.h"

namespace talvik {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitBreak = 130;
// An otherwise normal end whose standard output refused a write (the
// transcript or screen is incomplete; the data base is what the run wrote).
inline constexpr int kExitOutputRefused = 1;

struct FailureLocation {
  std::uint16_t reportLineNumber = 0;  // the program stage (0, 500, 520, 610, 999, 7470)
  std::uint32_t codeAddress = 0;       // printed as XXXX:XXXX
};

// Prints the report ("Disk full in line 7470 of module TALVIK   at address
// 1A2B:3C4D") and ends through endProgram.
int reportFatalFailure(Console& console, FailureCode code, FailureLocation location);

// Prints "*Break*" at the cursor and ends through endProgram.
int reportBreak(Console& console);

// The common end. `pending` is the failure that ends the program
// (kNoFailure at a normal end). After a failure or break that is not a
// start-up failure, on an interactive console: "Hit any key to return to
// system" and a key wait. A normal end prints nothing. Returns the exit status.
int endProgram(Console& console, FailureCode pending);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_FATAL_REPORT_H_
