// Turns the bytes a terminal sends for key presses into keys (console/key.h).
//
// Pure: the caller feeds bytes as they arrive, tells the decoder when the
// terminal holds no further byte for now (endOfBurst()), and when the short
// Esc wait has passed with no further byte (timeout()).
//
// Bindings:
// - Printable and control bytes are the characters themselves, except:
//   CR (13) and LF (10) are Enter (an LF straight after a CR of the same
//   burst is the same Enter and is dropped; an LF on its own, Ctrl-J, is
//   always an Enter); 127 (DEL) and 8 (Ctrl-H) are both Backspace (8);
//   28 (Ctrl-\) is Ctrl-Break (kKeyBreak), the key that stands in for the
//   Ctrl-Break of a PC keyboard. Ctrl-C (3) stays the character 3.
// - UTF-8 terminals (GlyphStyle::kUtf8): bytes of 128 and above are read as
//   UTF-8, one key per character: the code page 437 byte whose glyph it is
//   (é gives 0x82, ☺ gives 1), so that it is shown as typed. A character
//   that no byte shows, one whose byte would act as an editing key (3, 8,
//   13, 27, 127: ♥ ◘ ♪ ← ⌂), and a malformed or unfinished sequence are
//   kKeyOther; no byte of it becomes a character. A sequence broken by
//   another byte is kKeyOther, and that byte is decoded afresh.
//   Other terminals (GlyphStyle::kAscii): every byte is a character as above.
// - Esc sequences: ESC [ or ESC O, then A/B/C/D the arrows Up/Down/Right/Left
//   and H/F Home/End; ESC [ n ~ with n = 1 or 7 Home, 4 or 8 End, 2 Insert,
//   3 Delete. Parameters after the first (modifiers such as ESC [ 1 ; 5 C)
//   are ignored. Any other complete sequence (function keys, Page Up, ...)
//   is kKeyOther; none of its bytes become characters.
// - Alt with a character: ESC followed, before the timeout, by a printable
//   byte or (any style) a byte of 128 and above is one kKeyOther; on a UTF-8
//   terminal the whole character after the ESC belongs to it.
// - ESC followed by a control byte is Esc, then that byte as a key of its
//   own. ESC alone followed by the timeout is Esc; an unfinished sequence
//   followed by the timeout is kKeyOther.
// - A sequence broken by a control byte is kKeyOther, and the control byte
//   is decoded afresh. The Linux console's ESC [ [ x (F1 to F5) is kKeyOther.
#ifndef TALVIK_CONSOLE_POSIX_KEY_DECODER_H_
#define TALVIK_CONSOLE_POSIX_KEY_DECODER_H_

#include <string>
#include <vector>

#include "console/key.h"
#include "console/posix/glyph_encoder.h"

namespace talvik {

// Ctrl-Break: not a key of the type-ahead but a break request.
inline constexpr int kKeyBreak = -1;

class KeyDecoder {
 public:
  // Reads bytes of 128 and above as UTF-8 when `style` is kUtf8, as
  // characters of their own otherwise.
  explicit KeyDecoder(GlyphStyle style = GlyphStyle::kAscii) : utf8_(style == GlyphStyle::kUtf8) {}

  // Decodes one more byte; appends the keys it completes to `keys`.
  void feed(unsigned char byte, std::vector<int>& keys);

  // The terminal holds no further byte for now: an LF that comes later is
  // an Enter of its own even straight after a CR.
  void endOfBurst() { lastWasCr_ = false; }

  // The Esc wait passed with no further byte: completes a pending Esc,
  // unfinished sequence or unfinished UTF-8 character.
  void timeout(std::vector<int>& keys);

  // True while bytes of an unfinished sequence or character are held; the
  // caller should then call timeout() when no byte follows within the Esc
  // wait.
  bool pending() const { return state_ != State::kGround; }

  // Forgets any unfinished sequence.
  void reset();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kCsiBracket, kUtf8 };

  void finishCsi(unsigned char finalByte, std::vector<int>& keys);
  void feedGround(unsigned char byte, std::vector<int>& keys);
  // A UTF-8 lead byte: starts collecting its character (kKeyOther at once
  // for a byte that cannot lead one). `afterEsc`: Alt with that character.
  void startUtf8(unsigned char lead, bool afterEsc, std::vector<int>& keys);
  void feedUtf8(unsigned char byte, std::vector<int>& keys);

  bool utf8_;
  State state_ = State::kGround;
  std::string params_;  // parameter bytes of the CSI sequence being read
  bool lastWasCr_ = false;
  // The UTF-8 character being collected.
  char32_t codePoint_ = 0;
  int bytesLeft_ = 0;
  unsigned char nextLow_ = 0x80;   // the range of the next byte; narrower
  unsigned char nextHigh_ = 0xBF;  // after some leads (no overlong forms)
  bool altCharacter_ = false;
};

}  // namespace talvik

#endif  // TALVIK_CONSOLE_POSIX_KEY_DECODER_H_
