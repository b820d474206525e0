// A small program over the console services, set up exactly as the real
// program sets up its terminal: a heading at row 6, column 29, a pause of
// two seconds, a number and a text asked for and printed back, and the end
// through the program end, the fatal report or the break report.
#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/fatal_report.h"
#include "console/posix/terminal_session.h"

namespace talvik {
namespace {

constexpr FailureLocation kDemoLocation{500, 0x0D3E'0042};

// Ends the program for a failed answer read.
int endAfter(Console& console, FailureCode failure) {
  if (failure == failures::kBreakRequest) return reportBreak(console);
  return reportFatalFailure(console, failure, kDemoLocation);
}

std::string numberText(double value) {
  std::array<char, 32> buf{};
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<float>(value));
  return std::string(buf.data(), result.ptr);
}

int runDemo(Console& console) {
  console.clearScreen();
  console.moveCursor(6, 29);
  console.printItem("TALVIK CONSOLE DEMO", PrintSeparator::kEndLine);
  console.pauseSeconds(2);
  console.printItem("", PrintSeparator::kEndLine);

  std::vector<AnswerField> values;
  const FieldKind number[] = {FieldKind::kSingle};
  if (FailureCode f = console.promptAndRead("ENTER A NUMBER: ", false, number, values); f.failed()) {
    return endAfter(console, f);
  }
  console.printItem("YOU ENTERED " + numberText(values[0].number), PrintSeparator::kEndLine);

  const FieldKind text[] = {FieldKind::kText};
  if (FailureCode f = console.promptAndRead("ENTER A TEXT: ", false, text, values); f.failed()) {
    return endAfter(console, f);
  }
  console.printItem("TEXT [" + values[0].text + "]", PrintSeparator::kEndLine);
  return endProgram(console, kNoFailure);
}

}  // namespace
}  // namespace talvik

int main() {
  std::string refusal;
  auto session = talvik::TerminalSession::start(refusal);
  if (!session) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }
  talvik::Console console(session->devices());
  const int status = talvik::runDemo(console);
  session->finish();
  return status;
}
