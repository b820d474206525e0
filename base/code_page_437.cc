/*
 * Converts between code page 437 bytes, code points and UTF-8, with two constant tables and one
 * constant as the source of the glyphs. Outward, a byte passes through cp437CodePoint and then
 * appendUtf8. Inward, consoleTextOf decodes a sequence within the limits given by utf8Lead and
 * hands the code point to cp437ByteOf, which searches the same glyphs backwards. The functions
 * keep no state between calls.
 */
#include "base/code_page_437.h"

#include <array>
#include <string_view>

namespace talvik {
namespace {

// Code page 437: the glyphs of the control range 0x00-0x1F.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Code page 437: 0x80-0xFF.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,  // F8-FF
};

constexpr char32_t kHouse = 0x2302;  // 0x7F

}  // namespace

char32_t cp437CodePoint(unsigned char byte) {
  if (byte < 0x20) return kLowGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  // The table starts at byte 0x80: 0x82 reads entry 2, which is 0x00E9 (é).
  return kHighGlyphs[byte - 0x80];
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // Six low bits go into the last byte and the rest into the lead: 0xE9 gives 0xC3 (0xC0 | 3),
    // then 0xA9 (0x80 | 0x29).
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {  // every glyph of the table lies below 0x10000
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::optional<Utf8Lead> utf8Lead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return Utf8Lead{1, lead & 0x1FU, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF) {
    // After E0 a byte below A0 would encode a value under 0x800, which fits in two bytes; after ED
    // a byte above 9F would reach the surrogates from 0xD800.
    return Utf8Lead{2, lead & 0x0FU, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                    static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs at least 90 to reach 0x10000, and F4 ends at 8F because F4 90 would start at
    // 0x110000.
    return Utf8Lead{3, lead & 0x07U, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                    static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return std::nullopt;
}

std::optional<unsigned char> cp437ByteOf(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<unsigned char>(cp);
  // Control code points find no match here, since the bytes below 0x20 show symbols: U+263A gives
  // 1, but U+0001 gives nothing. A caller that wants to keep control bytes must pass them through
  // itself, as consoleTextOf does.
  for (int b = 1; b < 0xFF; ++b) {  // 0 and 255 show the blank, handled above
    const auto byte = static_cast<unsigned char>(b);
    if (cp437CodePoint(byte) == cp) return byte;
  }
  return std::nullopt;
}

std::string fieldTextAsUtf8(std::string_view field) {
  std::string text;
  // Trimming follows the conversion, so trailing bytes 0 and 255, which have become spaces, are
  // dropped as well. Bytes of a longer UTF-8 sequence are all 0x80 or more and are never mistaken
  // for a space.
  for (const char c : field) appendUtf8(text, cp437CodePoint(static_cast<unsigned char>(c)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string systemTextOf(std::string_view text, LocaleCharset charset) {
  if (charset == LocaleCharset::kBytes) return std::string(text);
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // Byte 255 becomes a plain space here, so converting back gives 0x20 and not 255.
      appendUtf8(out, cp437CodePoint(byte));
    }
  }
  return out;
}

std::string consoleTextOf(std::string_view text, LocaleCharset charset) {
  if (charset == LocaleCharset::kBytes) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    // The index moves past the lead before any check, so each round uses up at least one byte and
    // the loop ends even on malformed text.
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      continue;
    }
    const std::optional<Utf8Lead> sequence = utf8Lead(lead);
    if (!sequence) continue;  // a continuation byte on its own, C0, C1, F5 to FF
    char32_t cp = sequence->bits;
    unsigned char low = sequence->low, high = sequence->high;
    bool whole = true;
    for (int more = sequence->continuations; more > 0; --more) {
      // Zero lies below every lower limit, so a text that ends early fails the range check without
      // a read past its end.
      const auto next = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
      if (next < low || next > high) {  // the end of the text reads as 0
        whole = false;  // the byte that broke the sequence is read afresh
        break;
      }
      // For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 is 0xE9, which cp437ByteOf turns into
      // 0x82.
      cp = (cp << 6) | (next & 0x3F);
      // The narrowed range holds for the first continuation byte only; later ones take the full
      // range.
      low = 0x80;
      high = 0xBF;
      ++i;
    }
    if (!whole) continue;
    if (const std::optional<unsigned char> byte = cp437ByteOf(cp)) {
      out.push_back(static_cast<char>(*byte));
    }
  }
  return out;
}

}  // namespace talvik
