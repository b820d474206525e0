// Fuzz target: terminal bytes decoded into keys, with Esc-wait timeouts.
//
// The input is the byte stream, except that 0xFE followed by an even byte
// stands for the Esc wait passing (an odd byte: 0xFE itself).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/key.h"
#include "console/posix/key_decoder.h"
#include "fuzz/fuzz_check.h"

namespace talvik {
namespace {

using fuzz::require;

bool isKnownKey(int key) {
  if (key == kKeyBreak) return true;
  if (key >= kKeyLeft && key <= kKeyOther) return true;
  // Characters, except the bytes that have keys of their own.
  return hasCharacter(key) && key != 10 && key != 127 && key != 28;
}

}  // namespace
}  // namespace talvik

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvik;
  KeyDecoder decoder;
  std::vector<int> keys;
  int lastFed = -1;  // the byte fed last, -1 after a timeout
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t before = keys.size();
    const bool wasPending = decoder.pending();
    if (data[i] == 0xFE && i + 1 < size && data[i + 1] % 2 == 0) {
      ++i;
      decoder.timeout(keys);
      // A timeout completes exactly what was held, and nothing stays held.
      require(keys.size() - before == (wasPending ? 1u : 0u));
      require(!decoder.pending());
      lastFed = -1;
      continue;
    }
    if (data[i] == 0xFE && i + 1 < size) ++i;
    const std::uint8_t byte = data[i];
    decoder.feed(byte, keys);
    const std::size_t added = keys.size() - before;
    // One byte completes at most a broken sequence and itself.
    require(added <= 2);
    for (std::size_t k = before; k < keys.size(); ++k) require(isKnownKey(keys[k]));
    // Outside a sequence a printable byte other than ESC is that character.
    if (!wasPending && byte >= 0x20 && byte != 0x7F) {
      require(added == 1 && keys[before] == byte);
    }
    // Inside a sequence a printable ASCII byte never becomes a character;
    // only straight after the ESC does it stand for itself (after Esc).
    if (wasPending && byte >= 0x20 && byte < 0x7F) {
      for (std::size_t k = before; k < keys.size(); ++k) {
        if (!hasCharacter(keys[k])) continue;
        require(lastFed == 0x1B);
        require(keys[k] == (k == before ? kKeyEscape : byte));
      }
    }
    lastFed = byte;
  }
  decoder.timeout(keys);
  require(!decoder.pending());
  decoder.reset();
  require(!decoder.pending());
  return 0;
}
