// Test support: the retry message of the name step as the operator sees it,
// written out independently of the dialogue's printing.
#ifndef TALVIK_TESTS_SUPPORT_EXPECTED_RETRY_MESSAGE_H_
#define TALVIK_TESTS_SUPPORT_EXPECTED_RETRY_MESSAGE_H_

#include <string>

namespace talvik::example {

// For a two-digit failure number: "AN ERROR " in columns 1-9, blanks, the
// number (a blank, two digits, a blank) in columns 15-18, blanks, and the
// rest in columns 29-79; no line break follows.
inline std::string retryMessage(int code) {
  return "AN ERROR " + std::string(5, ' ') + " " + std::to_string(code) + " " +
         std::string(10, ' ') + " HAS OCCURRED(SEE ORELAN MANUAL" + "HIT ANY KEY TO RETRY";
}

}  // namespace talvik::example

#endif  // TALVIK_TESTS_SUPPORT_EXPECTED_RETRY_MESSAGE_H_
