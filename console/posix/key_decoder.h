// Turns the bytes a terminal sends for key presses into keys (console/key.h).
//
// Pure: the caller feeds bytes as they arrive, and tells the decoder when the
// short Esc wait has passed with no further byte (timeout()).
//
// Bindings:
// - Printable and control bytes are the characters themselves, except:
//   CR (13) and LF (10) are Enter (an LF straight after a CR is the same
//   Enter and is dropped); 127 (DEL) and 8 (Ctrl-H) are both Backspace (8);
//   28 (Ctrl-\) is Ctrl-Break (kKeyBreak), the key that stands in for the
//   Ctrl-Break of a PC keyboard. Ctrl-C (3) stays the character 3.
// - Esc sequences: ESC [ or ESC O, then A/B/C/D the arrows Up/Down/Right/Left
//   and H/F Home/End; ESC [ n ~ with n = 1 or 7 Home, 4 or 8 End, 2 Insert,
//   3 Delete. Parameters after the first (modifiers such as ESC [ 1 ; 5 C)
//   are ignored. Any other complete sequence (function keys, Page Up, ...)
//   is kKeyOther; none of its bytes become characters.
// - ESC followed by a byte that cannot start a sequence is Esc, then that
//   byte as a key of its own. ESC alone followed by the timeout is Esc; an
//   unfinished sequence followed by the timeout is kKeyOther.
// - A sequence broken by a control byte is kKeyOther, and the control byte
//   is decoded afresh. The Linux console's ESC [ [ x (F1 to F5) is kKeyOther.
#ifndef TALVIK_CONSOLE_POSIX_KEY_DECODER_H_
#define TALVIK_CONSOLE_POSIX_KEY_DECODER_H_

#include <string>
#include <vector>

#include "console/key.h"

namespace talvik {

// Ctrl-Break: not a key of the type-ahead but a break request.
inline constexpr int kKeyBreak = -1;

class KeyDecoder {
 public:
  // Decodes one more byte; appends the keys it completes to `keys`.
  void feed(unsigned char byte, std::vector<int>& keys);

  // The Esc wait passed with no further byte: completes a pending Esc or
  // unfinished sequence.
  void timeout(std::vector<int>& keys);

  // True while bytes of an unfinished sequence are held; the caller should
  // then call timeout() when no byte follows within the Esc wait.
  bool pending() const { return state_ != State::kGround; }

  // Forgets any unfinished sequence.
  void reset();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kCsiBracket };

  void finishCsi(unsigned char finalByte, std::vector<int>& keys);
  void feedGround(unsigned char byte, std::vector<int>& keys);

  State state_ = State::kGround;
  std::string params_;  // parameter bytes of the CSI sequence being read
  bool lastWasCr_ = false;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_KEY_DECODER_H_
