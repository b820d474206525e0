// The number syntax of answer fields and the conversion of a typed number.
//
// Decimal form: optional sign, digits, optional point and digits, optional
// exponent (E or D, optional sign, digits); blanks (space, tab, line feed,
// carriage return) are ignored wherever they stand. Only the first 18
// significant digits take part in the value, later ones count as 0. A form
// without mantissa digits is 0. The value is M x 10^k with M the significant
// digits as an integer, correctly rounded to extended precision (64-bit
// significand), then rounded to double.
//
// Hexadecimal (&H...) and octal (&O... or &...) forms: no blanks inside;
// 0 to 65535 read as a 16-bit two's complement integer, larger values of up
// to 32 bits as a 32-bit two's complement integer, anything larger is
// "Overflow".
//
// A type marker may follow (after blanks for the decimal form only): ! and
// # change nothing; % requires an integer (no point, no exponent) from
// -32768 to 32767, & one that fits 32-bit two's complement; otherwise
// "Type mismatch".
#ifndef TALVIK_CONSOLE_ANSWER_NUMBER_H_
#define TALVIK_CONSOLE_ANSWER_NUMBER_H_

#include <cstddef>
#include <string_view>

#include "base/failure_code.h"

namespace talvik {

struct NumberReading {
  std::size_t end = 0;       // index just after the number and its marker
  FailureCode failure;       // failures::kOverflow, failures::kTypeMismatch or none
  double value = 0.0;        // valid when failure is none
};

// Reads the number that starts at `start` (blanks before it included).
// REQUIRES: start <= text.size().
NumberReading readNumber(std::string_view text, std::size_t start);

// Rounds a double reading to single precision (ties to even). Fails with
// "Overflow" when it rounds beyond the largest single-precision value.
FailureCode roundToSingle(double value, float& single);

}  // namespace talvik

#endif  // TALVIK_CONSOLE_ANSWER_NUMBER_H_
