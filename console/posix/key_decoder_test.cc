/*
 * Runs byte strings through a KeyDecoder and compares the whole list of key codes that comes out,
 * so an extra key fails a row as surely as a missing one. The tables share one helper that makes a
 * fresh decoder for each input, so no state passes from row to row. The last test feeds a decoder
 * by hand instead, to look at pending() between bytes.
 */
#include "console/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvik {
namespace {

// In an input '|' stands for "the Esc wait passed" and '/' for "the
// terminal holds no further byte for now" (the end of a burst).
std::vector<int> decode(const std::string& input, GlyphStyle style) {
  KeyDecoder decoder(style);
  std::vector<int> keys;
  for (char c : input) {
    // The two marks are taken out here, so a row cannot feed '|' or '/' as typed characters.
    if (c == '|') {
      decoder.timeout(keys);
    } else if (c == '/') {
      // Gets no key list, unlike the other two calls: the end of a burst can change the decoder's
      // state but cannot yield a key.
      decoder.endOfBurst();
    } else {
      decoder.feed(static_cast<unsigned char>(c), keys);
    }
  }
  // No wait is added at the end, so a row that leaves a sequence open must end in '|' to see its
  // key.
  return keys;
}

struct DecodeCase {
  const char* name;
  // A std::string, so that an input can hold NUL; made from a bare literal it would stop there,
  // hence the explicit length in the NUL row.
  std::string input;
  std::vector<int> keys;
};

// ASCII bytes decode alike on every terminal.
TEST(KeyDecoder, DecodesKeysInAllTheirCommonForms) {
  // An LF is swallowed only directly after a CR: "\n\r\n" is LF, then CR LF, so two Enters, while
  // the end of a burst between CR and LF makes them two as well. Some literals are split because a
  // hex escape takes every hex digit that follows: "\x1Cb" would be one escape, not 0x1C and 'b'.
  const DecodeCase cases[] = {
      {"plain characters", "aZ 9", {'a', 'Z', ' ', '9'}},
      {"NUL is a character", std::string("\0", 1), {0}},
      {"Ctrl-C stays a character", "\x03", {kKeyCtrlC}},
      {"other control bytes", "\x01\x1F\x09", {1, 0x1F, 9}},
      {"CR is Enter", "\r", {kKeyEnter}},
      {"LF is Enter", "\n", {kKeyEnter}},
      {"CR LF is one Enter", "a\r\nb", {'a', kKeyEnter, 'b'}},
      {"LF CR LF", "\n\r\n", {kKeyEnter, kKeyEnter}},
      {"two CRs are two Enters", "\r\r", {kKeyEnter, kKeyEnter}},
      {"Ctrl-J after an Enter is an Enter", "\r/\n", {kKeyEnter, kKeyEnter}},
      {"LF after CR and a key", "\rx\n", {kKeyEnter, 'x', kKeyEnter}},
      {"LF after CR and an arrow", "\r\x1B[A\n", {kKeyEnter, kKeyUp, kKeyEnter}},
      {"DEL is Backspace", "\x7F", {kKeyBackspace}},
      {"Ctrl-H is Backspace", "\x08", {kKeyBackspace}},
      {"Ctrl-backslash is Ctrl-Break", "a\x1C" "b", {'a', kKeyBreak, 'b'}},
      {"CSI arrows", "\x1B[A\x1B[B\x1B[C\x1B[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"SS3 arrows", "\x1BOA\x1BOB\x1BOC\x1BOD", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
      {"CSI Home End", "\x1B[H\x1B[F", {kKeyHome, kKeyEnd}},
      {"SS3 Home End", "\x1BOH\x1BOF", {kKeyHome, kKeyEnd}},
      {"tilde Home", "\x1B[1~\x1B[7~", {kKeyHome, kKeyHome}},
      {"tilde End", "\x1B[4~\x1B[8~", {kKeyEnd, kKeyEnd}},
      {"Insert Delete", "\x1B[2~\x1B[3~", {kKeyInsert, kKeyDelete}},
      {"modified arrow", "\x1B[1;5C", {kKeyRight}},
      {"modified Delete", "\x1B[3;2~", {kKeyDelete}},
      {"Page Up and F5 are other keys", "\x1B[5~\x1B[15~", {kKeyOther, kKeyOther}},
      {"SS3 function key", "\x1BOP", {kKeyOther}},
      {"Linux console function key", "\x1B[[A", {kKeyOther}},
      {"unknown final byte", "\x1B[Z", {kKeyOther}},
      {"private parameters are not keys", "\x1B[?1;2c", {kKeyOther}},
      {"overlong parameters", "\x1B[" + std::string(40, '3') + "~x", {kKeyOther, 'x'}},
      {"lone Esc after the wait", "\x1B|", {kKeyEscape}},
      {"Esc, the wait, then a character", "\x1B|x", {kKeyEscape, 'x'}},
      {"Alt with a letter", "\x1Bx", {kKeyOther}},
      {"Alt keys then text", "\x1Bx\x1B" "1\x1B a", {kKeyOther, kKeyOther, kKeyOther, 'a'}},
      {"Alt with a letter over two bursts", "\x1B/x", {kKeyOther}},
      {"Alt with a high byte", "\x1B\xFF", {kKeyOther}},
      {"Esc then Enter", "\x1B\r", {kKeyEscape, kKeyEnter}},
      {"Esc then DEL", "\x1B\x7F", {kKeyEscape, kKeyBackspace}},
      {"Esc Esc then the wait", "\x1B\x1B|", {kKeyEscape, kKeyEscape}},
      {"Esc then an arrow", "\x1B\x1B[A", {kKeyEscape, kKeyUp}},
      {"unfinished CSI after the wait", "\x1B[1;|x", {kKeyOther, 'x'}},
      {"unfinished SS3 after the wait", "\x1BO|", {kKeyOther}},
      {"CSI broken by Enter", "\x1B[1\r", {kKeyOther, kKeyEnter}},
      {"CSI broken by Esc", "\x1B[\x1B[D", {kKeyOther, kKeyLeft}},
      {"SS3 broken by a control byte", "\x1BO\x01", {kKeyOther, 1}},
      {"wait outside a sequence yields nothing", "a|", {'a'}},
      {"end of a burst yields nothing", "a/", {'a'}},
      {"sequence over two bursts", "\x1B[/A", {kKeyUp}},
      {"sequence then text", "\x1B[Dab", {kKeyLeft, 'a', 'b'}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode(c.input, GlyphStyle::kAscii), c.keys) << c.name;
    // The one row with a byte above 0x7F, Esc then 0xFF, holds here too: 0xFF can't begin a UTF-8
    // character, and the pair still makes one key.
    EXPECT_EQ(decode(c.input, GlyphStyle::kUtf8), c.keys) << c.name << " (UTF-8)";
  }
}

TEST(KeyDecoder, BytesAreCharactersWhenTheTerminalIsNotUtf8) {
  // In UTF-8, 0xE9 would open a three-byte character; here it completes the Alt key at once, and
  // the x after it is a key of its own.
  const DecodeCase cases[] = {
      {"high bytes are characters", "\x82\xFF", {0x82, 0xFF}},
      {"UTF-8 bytes stay bytes", "\xC3\xA9", {0xC3, 0xA9}},
      {"Alt with a high byte", "\x1B\xE9x", {kKeyOther, 'x'}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode(c.input, GlyphStyle::kAscii), c.keys) << c.name;
  }
}

// One character typed is one key: the byte that shows it, or a key
// without a character, never stray bytes.
TEST(KeyDecoder, UtfEightCharactersAreOneKeyEach) {
  // The expected values are code page 437 bytes: C3 A9 is U+00E9, which is 0x82 there. The five
  // glyphs in the editing keys row have the bytes 3, 8, 13, 27 and 127, which would otherwise pass
  // for Ctrl-C, Backspace, Enter, Esc and Backspace.
  const DecodeCase cases[] = {
      {"e acute", "\xC3\xA9", {0x82}},
      {"e acute over two bursts", "\xC3/\xA9", {0x82}},
      {"letters and signs", "\xC3\x87\xC3\xBC\xC3\x9F\xC2\xB0", {0x80, 0x81, 0xE1, 0xF8}},
      {"three-byte glyphs", "\xE2\x96\x91\xE2\x96\xA0\xE2\x82\xA7", {0xB0, 0xFE, 0x9E}},
      {"control glyphs are characters", "\xE2\x98\xBA\xE2\x80\xA2\xE2\x97\x99\xE2\x88\x9F",
       {0x01, 0x07, 0x0A, 0x1C}},
      {"glyphs of editing keys are other keys",
       "\xE2\x99\xA5\xE2\x97\x98\xE2\x99\xAA\xE2\x86\x90\xE2\x8C\x82",
       {kKeyOther, kKeyOther, kKeyOther, kKeyOther, kKeyOther}},
      {"no such glyph", "\xE2\x82\xAC\xC3\x80\xC2\xA0\xF0\x9F\x98\x80",
       {kKeyOther, kKeyOther, kKeyOther, kKeyOther}},
      {"ASCII as before", "a\x01\r", {'a', 1, kKeyEnter}},
      {"lone continuation byte", "\xA9x", {kKeyOther, 'x'}},
      {"bytes that never lead", "\xC0\xC1\xF5\xFF", {kKeyOther, kKeyOther, kKeyOther, kKeyOther}},
      {"overlong form", "\xE0\x80\xAF", {kKeyOther, kKeyOther, kKeyOther}},
      {"surrogate", "\xED\xA0\x80", {kKeyOther, kKeyOther, kKeyOther}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {kKeyOther, kKeyOther, kKeyOther, kKeyOther}},
      {"broken by a letter", "\xC3x", {kKeyOther, 'x'}},
      {"broken by Enter", "\xE2\x98\r", {kKeyOther, kKeyEnter}},
      {"broken by an arrow", "\xC3\x1B[D", {kKeyOther, kKeyLeft}},
      {"broken by another character", "\xC3\xC3\xA9", {kKeyOther, 0x82}},
      {"unfinished after the wait", "\xE2\x98|x", {kKeyOther, 'x'}},
      {"Alt with e acute", "\x1B\xC3\xA9\xC3\xA9", {kKeyOther, 0x82}},
      {"Alt with a malformed byte", "\x1B\xFFx", {kKeyOther, 'x'}},
      {"Alt with an unfinished character", "\x1B\xE2|", {kKeyOther}},
      {"sequence then a character", "\x1B[C\xC3\xA9", {kKeyRight, 0x82}},
  };
  // Malformed input is counted by valid prefix. E2 98 could still become a character, so when
  // Enter breaks it the two bytes make one key; after E0 only A0 to BF may follow, so E0 80 AF
  // makes three. The byte that breaks a character is then decoded afresh: C3 C3 A9 gives kKeyOther
  // and 0x82.
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode(c.input, GlyphStyle::kUtf8), c.keys) << c.name;
  }
}

TEST(KeyDecoder, PendingOnlyInsideASequenceOrCharacter) {
  KeyDecoder decoder(GlyphStyle::kUtf8);
  std::vector<int> keys;
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0xC3, keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed(0xA9, keys);
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0x1B, keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[', keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('A', keys);
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0x1B, keys);
  // Drops the open Esc without a key. Had it stayed, the 'A' below would complete an Alt key and
  // the list would end in kKeyOther.
  decoder.reset();
  EXPECT_FALSE(decoder.pending());
  decoder.feed('A', keys);
  EXPECT_EQ(keys, (std::vector<int>{0x82, kKeyUp, 'A'}));
}

}  // namespace
}  // namespace talvik
