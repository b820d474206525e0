// Fuzz target: terminal bytes decoded into keys, with Esc-wait timeouts and
// ends of bursts.
//
// The first input byte chooses the terminal: odd for UTF-8, even for
// single bytes. The rest is the byte stream, except that 0xFE followed by an
// even byte stands for the Esc wait passing, 0xFE followed by 0x01 for the
// end of a burst, and 0xFE followed by another odd byte for 0xFE itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/key.h"
#include "console/posix/key_decoder.h"
#include "fuzz/fuzz_check.h"

namespace talvik {
namespace {

using fuzz::require;

bool isKnownKey(int key, bool utf8) {
  if (key == kKeyBreak) return true;
  if (key >= kKeyLeft && key <= kKeyOther) return true;
  // Characters, except the bytes that have keys of their own (LF is Enter,
  // FS is Ctrl-Break); on a UTF-8 terminal their glyphs ◙ and ∟ type them.
  if (key == 10 || key == 28) return utf8;
  return hasCharacter(key) && key != 127;
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  if (size == 0) return 0;
  const bool utf8 = data[0] % 2 == 1;
  KeyDecoder decoder(utf8 ? GlyphStyle::kUtf8 : GlyphStyle::kAscii);
  std::vector<int> keys;
  for (std::size_t i = 1; i < size; ++i) {
    const std::size_t before = keys.size();
    const bool wasPending = decoder.pending();
    if (data[i] == 0xFE && i + 1 < size && data[i + 1] % 2 == 0) {
      ++i;
      decoder.timeout(keys);
      // A timeout completes exactly what was held, and nothing stays held.
      require(keys.size() - before == (wasPending ? 1u : 0u));
      require(!decoder.pending());
      continue;
    }
    if (data[i] == 0xFE && i + 1 < size && data[i + 1] == 0x01) {
      ++i;
      decoder.endOfBurst();
      continue;
    }
    if (data[i] == 0xFE && i + 1 < size) ++i;
    const std::uint8_t byte = data[i];
    decoder.feed(byte, keys);
    const std::size_t added = keys.size() - before;
    // One byte completes at most a broken sequence and itself.
    require(added <= 2);
    for (std::size_t k = before; k < keys.size(); ++k) require(isKnownKey(keys[k], utf8));
    // Outside a sequence a printable ASCII byte is that character; on a
    // single-byte terminal so is every byte from 0x80 up.
    if (!wasPending && byte >= 0x20 && byte != 0x7F && (byte < 0x80 || !utf8)) {
      require(added == 1 && keys[before] == byte);
    }
    // On a single-byte terminal, a printable ASCII byte inside an escape
    // sequence never becomes a character (ESC and a letter is an Alt key,
    // a key without a character).
    if (!utf8 && wasPending && byte >= 0x20 && byte < 0x7F) {
      for (std::size_t k = before; k < keys.size(); ++k) require(!hasCharacter(keys[k]));
    }
  }
  decoder.timeout(keys);
  require(!decoder.pending());
  decoder.reset();
  require(!decoder.pending());
  return 0;
}
