/*
 * Turns typed text into a double and tells the caller where the number stopped. After leading
 * blanks, readNumber hands text that starts with an ampersand to readRadixForm and scans
 * everything else itself. The decimal path gathers an integer mantissa and a power of ten,
 * converts them once to extended precision in scaleByPowerOfTen, and rounds to double last. Unless
 * the number overflows, both paths let checkMarker judge it against its type marker; the end index
 * is set on failure too. roundToSingle is a separate step on a finished reading.
 */
#include "console/answer_number.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace talvik {
namespace {

// Eighteen nines are below 2^64, so the mantissa cannot wrap while it is built.
constexpr int kSignificantDigits = 18;
// Exponent digits beyond this magnitude cannot change the outcome
// (0 or Overflow) and are not accumulated further.
constexpr std::int64_t kExponentCap = 1'000'000;

bool isNumberBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool isMarker(char ch) { return ch == '!' || ch == '#' || ch == '%' || ch == '&'; }

int hexDigitValue(char ch) {
  if (isDigit(ch)) return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

// mantissa x 10^exponent, correctly rounded to extended precision.
long double scaleByPowerOfTen(std::uint64_t mantissa, std::int64_t exponent) {
  if (mantissa == 0) return 0.0L;
  // The text has no decimal point, so the locale's separator plays no part: 1.5 arrives as 15 and
  // -1 and is converted from 15e-1.
  const std::string digits = std::to_string(mantissa) + "e" + std::to_string(exponent);
  return std::strtold(digits.c_str(), nullptr);
}

// integral describes how the number was written, not its value: 1E2% fails although 100 would fit.
FailureCode checkMarker(char marker, bool integral, long double value) {
  if (marker == '%' && !(integral && value >= -32768.0L && value <= 32767.0L)) {
    return failures::kTypeMismatch;
  }
  if (marker == '&' && !(integral && value >= -2147483648.0L && value <= 2147483647.0L)) {
    return failures::kTypeMismatch;
  }
  return kNoFailure;
}

NumberReading readRadixForm(std::string_view text, std::size_t i) {
  ++i;  // the ampersand
  int radix = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    radix = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  std::uint64_t magnitude = 0;
  bool tooLarge = false;
  while (i < text.size()) {
    const int digit = hexDigitValue(text[i]);
    if (digit < 0 || digit >= radix) break;
    magnitude = magnitude * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    // Saturating keeps the next multiplication within 64 bits, while the loop goes on consuming
    // digits so that end lies behind all of them.
    if (magnitude > 0xFFFF'FFFFu) {
      tooLarge = true;
      magnitude = 0xFFFF'FFFFu;
    }
    ++i;
  }
  NumberReading reading;
  // The size of the magnitude picks the width, not the count of digits: &HFFFF and &H0000FFFF both
  // give -1, &H10000 gives 65536.
  std::int32_t value = magnitude <= 0xFFFFu
                           ? static_cast<std::int16_t>(static_cast<std::uint16_t>(magnitude))
                           : static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  char marker = 0;
  if (i < text.size() && isMarker(text[i])) marker = text[i++];
  reading.end = i;
  if (tooLarge) {
    reading.failure = failures::kOverflow;
    return reading;
  }
  reading.failure = checkMarker(marker, true, value);
  reading.value = value;
  return reading;
}

}  // namespace

NumberReading readNumber(std::string_view text, std::size_t start) {
  std::size_t i = start;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && isNumberBlank(text[i])) ++i;
  };
  skipBlanks();
  if (i < n && text[i] == '&') return readRadixForm(text, i);

  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  std::uint64_t mantissa = 0;
  int significant = 0;
  std::int64_t scale = 0;
  bool point = false;
  for (;; ++i) {
    skipBlanks();
    if (i >= n) break;
    if (isDigit(text[i])) {
      const unsigned digit = static_cast<unsigned>(text[i] - '0');
      // Leading zeros use up none of the 18 digits but still move the point: 0.000123 ends with
      // mantissa 123 and scale -6.
      if (significant == 0 && digit == 0) {
        if (point) --scale;
      } else if (significant < kSignificantDigits) {
        mantissa = mantissa * 10 + digit;
        ++significant;
        if (point) --scale;
      } else if (!point) {
        ++scale;  // a digit beyond the 18th counts as 0
      }
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }

  bool exponentGiven = false;
  std::int64_t exponent = 0;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    exponentGiven = true;
    ++i;
    skipBlanks();
    bool exponentNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) exponentNegative = text[i++] == '-';
    for (;; ++i) {
      skipBlanks();
      if (i >= n || !isDigit(text[i])) break;
      // At the cap a step yields at most 10000009 before it is cut back, so a long run of digits
      // cannot overflow.
      exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), kExponentCap);
    }
    if (exponentNegative) exponent = -exponent;
  }

  char marker = 0;
  if (i < n && isMarker(text[i])) marker = text[i++];

  NumberReading reading;
  reading.end = i;
  long double extended = scaleByPowerOfTen(mantissa, scale + exponent);
  if (negative) extended = -extended;
  // An infinity from strtold is caught here as well, before the marker is looked at.
  if (std::fabs(extended) >= static_cast<long double>(DBL_MAX)) {
    reading.failure = failures::kOverflow;
    return reading;
  }
  reading.failure = checkMarker(marker, !point && !exponentGiven, extended);
  reading.value = static_cast<double>(extended);
  if (reading.value == 0.0) reading.value = 0.0;  // zero is always read as +0
  return reading;
}

FailureCode roundToSingle(double value, float& single) {
  // Written even when the call fails, so single then holds an infinity.
  single = static_cast<float>(value);
  if (single == 0.0f) single = 0.0f;  // +0 also for magnitudes too small
  if (std::isinf(single)) return failures::kOverflow;
  return kNoFailure;
}

}  // namespace talvik
