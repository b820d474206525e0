// Keys as the console sees them: a character (0 to 255) or a named key
// without a character (above the byte range).
#ifndef TALVIK_CONSOLE_KEY_H_
#define TALVIK_CONSOLE_KEY_H_

namespace talvik {

enum Key : int {
  // Codes 0 to 255 are the characters themselves.
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyCtrlC = 3,
  kKeyBackspace = 8,
  kKeyLeft = 256,
  kKeyRight,
  kKeyUp,
  kKeyDown,
  kKeyHome,
  kKeyEnd,
  kKeyInsert,
  kKeyDelete,
  kKeyOther,  // any other key without a character (function keys, unknown sequences)
};

inline constexpr bool hasCharacter(int key) { return key >= 0 && key <= 255; }

}  // namespace talvik

#endif  // TALVIK_CONSOLE_KEY_H_
