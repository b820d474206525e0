#include "console/posix/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvik {
namespace {

// '|' in an input stands for "the Esc wait passed".
std::vector<int> decode(const std::string& input) {
  KeyDecoder decoder;
  std::vector<int> keys;
  for (char c : input) {
    if (c == '|') {
      decoder.timeout(keys);
    } else {
      decoder.feed(static_cast<unsigned char>(c), keys);
    }
  }
  return keys;
}

struct DecodeCase {
  const char* name;
  std::string input;
  std::vector<int> keys;
};

TEST(KeyDecoder, DecodesKeysInAllTheirCommonForms) {
  const DecodeCase cases[] = {
      {"plain characters", "aZ 9", {'a', 'Z', ' ', '9'}},
      {"high bytes are characters", "\x82\xFF", {0x82, 0xFF}},
      {"NUL is a character", std::string("\0", 1), {0}},
      {"Ctrl-C stays a character", "\x03", {kKeyCtrlC}},
      {"other control bytes", "\x01\x1F\x09", {1, 0x1F, 9}},
      {"CR is Enter", "\r", {kKeyEnter}},
      {"LF is Enter", "\n", {kKeyEnter}},
      {"CR LF is one Enter", "a\r\nb", {'a', kKeyEnter, 'b'}},
      {"LF CR LF", "\n\r\n", {kKeyEnter, kKeyEnter}},
      {"two CRs are two Enters", "\r\r", {kKeyEnter, kKeyEnter}},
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
      {"Esc then a character", "\x1Bx", {kKeyEscape, 'x'}},
      {"Esc Esc then the wait", "\x1B\x1B|", {kKeyEscape, kKeyEscape}},
      {"Esc then an arrow", "\x1B\x1B[A", {kKeyEscape, kKeyUp}},
      {"unfinished CSI after the wait", "\x1B[1;|x", {kKeyOther, 'x'}},
      {"unfinished SS3 after the wait", "\x1BO|", {kKeyOther}},
      {"CSI broken by Enter", "\x1B[1\r", {kKeyOther, kKeyEnter}},
      {"CSI broken by Esc", "\x1B[\x1B[D", {kKeyOther, kKeyLeft}},
      {"SS3 broken by a control byte", "\x1BO\x01", {kKeyOther, 1}},
      {"wait outside a sequence yields nothing", "a|", {'a'}},
      {"sequence then text", "\x1B[Dab", {kKeyLeft, 'a', 'b'}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode(c.input), c.keys) << c.name;
  }
}

TEST(KeyDecoder, PendingOnlyInsideASequence) {
  KeyDecoder decoder;
  std::vector<int> keys;
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0x1B, keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[', keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('A', keys);
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0x1B, keys);
  decoder.reset();
  EXPECT_FALSE(decoder.pending());
  decoder.feed('A', keys);
  EXPECT_EQ(keys, (std::vector<int>{kKeyUp, 'A'}));
}

}  // namespace
}  // namespace talvik
