// The message table: every console message keyed by (number, class).
#ifndef TALVIK_BASE_FAILURE_TABLE_H_
#define TALVIK_BASE_FAILURE_TABLE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/failure_code.h"

namespace talvik {

// Numbers of the fixed console messages (class 128).
namespace console_messages {
inline constexpr std::uint8_t kRedoFromStart = 0;
inline constexpr std::uint8_t kHitAnyKey = 7;
inline constexpr std::uint8_t kIn = 8;
inline constexpr std::uint8_t kOf = 9;
inline constexpr std::uint8_t kLine = 10;
inline constexpr std::uint8_t kModule = 11;
inline constexpr std::uint8_t kAtAddress = 12;
inline constexpr std::uint8_t kBreak = 13;
}  // namespace console_messages

// The text of the exact (number, class) pair; nullopt without an entry.
std::optional<std::string_view> lookUpMessage(std::uint8_t number, MessageClass cls);

// A fixed console message (class 128).
// REQUIRES: `number` is one of console_messages.
std::string_view consoleMessage(std::uint8_t number);

// The message-table text of a failure; "Unprintable error" for a code
// without an entry.
std::string failureText(FailureCode code);

}  // namespace talvik

#endif  // TALVIK_BASE_FAILURE_TABLE_H_
