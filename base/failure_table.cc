/*
 * Finds message texts by scanning one constant table for an exact pair of number and class. Both
 * consoleMessage and failureText go through lookUpMessage and differ in how they meet a missing
 * entry: the first asserts, the second uses the text of another row. The views handed out point at
 * string literals and stay valid for the whole run, while failureText returns its own copy.
 */
#include "base/failure_table.h"

#include <array>
#include <cassert>

namespace talvik {
namespace {

struct MessageEntry {
  std::uint8_t number;
  MessageClass cls;
  std::string_view text;
};

constexpr MessageClass F = MessageClass::kFailure;
constexpr MessageClass C = MessageClass::kConsoleMessage;
constexpr MessageClass S = MessageClass::kSevere;
constexpr MessageClass U = MessageClass::kStartUp;

// A number alone does not identify a row: 7 is "Out of memory", "Hit any key to return to system"
// or "Out of stack space" depending on the class. Each pair must stay unique, because the search
// stops at the first match. Blanks at the ends of texts such as " in " and "line " are part of the
// message.
constexpr std::array kMessages{
    MessageEntry{2, F, "Syntax error"},
    MessageEntry{5, F, "Illegal function call"},
    MessageEntry{6, F, "Overflow"},
    MessageEntry{7, F, "Out of memory"},
    MessageEntry{9, F, "Subscript out of range"},
    MessageEntry{10, F, "Duplicate definition"},
    MessageEntry{11, F, "Division by zero"},
    MessageEntry{13, F, "Type mismatch"},
    MessageEntry{14, F, "Out of string space"},
    MessageEntry{16, F, "String formula too complex"},
    MessageEntry{24, F, "Device timeout"},
    MessageEntry{25, F, "Device fault"},
    MessageEntry{27, F, "Out of paper"},
    MessageEntry{51, F, "Internal error"},
    MessageEntry{52, F, "Bad file name or number"},
    MessageEntry{53, F, "File not found"},
    MessageEntry{54, F, "Bad file mode"},
    MessageEntry{55, F, "File already open"},
    MessageEntry{57, F, "Device I/O error"},
    MessageEntry{58, F, "File already exists"},
    MessageEntry{59, F, "Bad record length"},
    MessageEntry{61, F, "Disk full"},
    MessageEntry{62, F, "Input past end of file"},
    MessageEntry{63, F, "Bad record number"},
    MessageEntry{64, F, "Bad file name"},
    MessageEntry{67, F, "Too many files"},
    MessageEntry{68, F, "Device unavailable"},
    MessageEntry{69, F, "Communication-buffer overflow"},
    MessageEntry{70, F, "Permission denied"},
    MessageEntry{71, F, "Disk not ready"},
    MessageEntry{72, F, "Disk-media error"},
    MessageEntry{73, F, "Advanced feature unavailable"},
    MessageEntry{74, F, "Rename across disks"},
    MessageEntry{75, F, "Path/File access error"},
    MessageEntry{76, F, "Path not found"},
    MessageEntry{255, F, "Unprintable error"},
    MessageEntry{console_messages::kRedoFromStart, C, "Redo from start"},
    MessageEntry{console_messages::kHitAnyKey, C, "Hit any key to return to system"},
    MessageEntry{console_messages::kIn, C, " in "},
    MessageEntry{console_messages::kOf, C, " of "},
    MessageEntry{console_messages::kLine, C, "line "},
    MessageEntry{console_messages::kModule, C, "module "},
    MessageEntry{console_messages::kAtAddress, C, " at address "},
    MessageEntry{console_messages::kBreak, C, "*Break*"},
    MessageEntry{0, S, "String space corrupt"},
    MessageEntry{5, S, "Error in EXE file"},
    MessageEntry{7, S, "Out of stack space"},
    MessageEntry{2, U, "Out of memory"},
};

}  // namespace

std::optional<std::string_view> lookUpMessage(std::uint8_t number, MessageClass cls) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.number == number && entry.cls == cls) return entry.text;
  }
  return std::nullopt;
}

std::string_view consoleMessage(std::uint8_t number) {
  const auto text = lookUpMessage(number, MessageClass::kConsoleMessage);
  assert(text);
  // With NDEBUG defined the assertion is gone, and an unknown number then gives an empty text.
  return text.value_or("");
}

std::string failureText(FailureCode code) {
  // The class decides the text: kBreakRequest (13, class 0x80) finds "*Break*", whereas 13 in
  // class 0x10 finds "Type mismatch".
  const auto text = lookUpMessage(code.number(), code.messageClass());
  // The fallback is dereferenced unchecked, so the row for 255 in class kFailure must stay in the
  // table. The zero "no failure" value has no row either and gets this text.
  return std::string(text ? *text : *lookUpMessage(255, MessageClass::kFailure));
}

}  // namespace talvik
