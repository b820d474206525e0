// Failure numbers and their message classes.
//
// A FailureCode is the number of a failure and its class, nothing more: the
// dialogue's and the generator's own steps return one (zero meaning success),
// and talvik's entry point turns an unhandled one into the fatal report.
// Operations on the files of a data base return a Status (base/status.h),
// which carries the code with the file it concerns and the platform's error
// number, so that the one place that reports a failure does not have to
// guess them. Failures never travel as exceptions.
#ifndef TALVIK_BASE_FAILURE_CODE_H_
#define TALVIK_BASE_FAILURE_CODE_H_

#include <cstdint>

namespace talvik {

// Message classes: the high byte of a FailureCode.
enum class MessageClass : std::uint8_t {
  kFailure = 0x10,         // ordinary failures, by failure number
  kConsoleMessage = 0x80,  // fixed console messages ("Redo from start", ...)
  kSevere = 0x90,          // severe failures reported with location
  kStartUp = 0x98,         // failures of the program's own start, no location
};

// A 16-bit failure value: low byte the failure number (1 to 255), high byte
// the message class. The zero value means "no failure".
class FailureCode {
 public:
  constexpr FailureCode() = default;
  constexpr FailureCode(std::uint8_t number, MessageClass cls)
      : value_(static_cast<std::uint16_t>(static_cast<unsigned>(cls) << 8 | number)) {}

  constexpr std::uint16_t value() const { return value_; }
  constexpr std::uint8_t number() const { return static_cast<std::uint8_t>(value_ & 0xFF); }
  constexpr MessageClass messageClass() const {
    return static_cast<MessageClass>(value_ >> 8);
  }
  constexpr bool failed() const { return value_ != 0; }
  constexpr bool ok() const { return value_ == 0; }

  friend constexpr bool operator==(FailureCode, FailureCode) = default;

 private:
  std::uint16_t value_ = 0;
};

// An ordinary failure (class 16) with the given number.
constexpr FailureCode failure(std::uint8_t number) {
  return FailureCode(number, MessageClass::kFailure);
}

inline constexpr FailureCode kNoFailure{};

// The failure numbers this system raises (58 only in the write session of
// the GIS driver, for a creation over a data base that is there already).
namespace failures {
inline constexpr FailureCode kIllegalFunctionCall = failure(5);
inline constexpr FailureCode kOverflow = failure(6);
inline constexpr FailureCode kOutOfMemory = failure(7);
inline constexpr FailureCode kDivisionByZero = failure(11);
inline constexpr FailureCode kTypeMismatch = failure(13);
inline constexpr FailureCode kDeviceTimeout = failure(24);
inline constexpr FailureCode kInternalError = failure(51);
inline constexpr FailureCode kBadFileNameOrNumber = failure(52);
inline constexpr FailureCode kFileNotFound = failure(53);
inline constexpr FailureCode kDeviceIoError = failure(57);
inline constexpr FailureCode kFileAlreadyExists = failure(58);
inline constexpr FailureCode kDiskFull = failure(61);
inline constexpr FailureCode kInputPastEnd = failure(62);
inline constexpr FailureCode kBadRecordNumber = failure(63);
inline constexpr FailureCode kBadFileName = failure(64);
inline constexpr FailureCode kTooManyFiles = failure(67);
inline constexpr FailureCode kDeviceUnavailable = failure(68);
inline constexpr FailureCode kPermissionDenied = failure(70);
inline constexpr FailureCode kDiskNotReady = failure(71);
inline constexpr FailureCode kDiskMediaError = failure(72);
inline constexpr FailureCode kPathFileAccessError = failure(75);
inline constexpr FailureCode kPathNotFound = failure(76);

// A break request (Ctrl-C in an answer, or Ctrl-Break): class 128 number 13,
// the "*Break*" message. It travels like a failure and ends the program
// through the break report.
inline constexpr FailureCode kBreakRequest{13, MessageClass::kConsoleMessage};
}  // namespace failures

}  // namespace talvik

#endif  // TALVIK_BASE_FAILURE_CODE_H_
