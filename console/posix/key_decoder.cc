#include "console/posix/key_decoder.h"

#include <optional>

#include "base/code_page_437.h"

namespace talvik {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::size_t kMaxParams = 16;  // longer parameter runs are read but not kept

// The key of a final byte shared by ESC [ x and ESC O x.
int cursorKey(unsigned char finalByte) {
  switch (finalByte) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    default: return kKeyOther;
  }
}

// The key of ESC [ n ~ by its first parameter.
int tildeKey(const std::string& params) {
  const std::string first = params.substr(0, params.find(';'));
  if (first == "1" || first == "7") return kKeyHome;
  if (first == "4" || first == "8") return kKeyEnd;
  if (first == "2") return kKeyInsert;
  if (first == "3") return kKeyDelete;
  return kKeyOther;
}

// The key of a typed character that is not ASCII: the byte that shows its
// glyph, unless that byte would act as an editing key rather than a
// character.
int glyphKey(char32_t cp) {
  const std::optional<unsigned char> byte = cp437ByteOf(cp);
  if (!byte) return kKeyOther;
  switch (*byte) {
    case kKeyCtrlC:
    case kKeyBackspace:
    case kKeyEnter:
    case kKeyEscape:
    case 0x7F:  // Backspace too
      return kKeyOther;
    default:
      return *byte;
  }
}

}  // namespace

void KeyDecoder::reset() {
  state_ = State::kGround;
  params_.clear();
  lastWasCr_ = false;
  bytesLeft_ = 0;
}

void KeyDecoder::startUtf8(unsigned char lead, bool afterEsc, std::vector<int>& keys) {
  const std::optional<Utf8Lead> sequence = utf8Lead(lead);
  if (!sequence) {  // a continuation byte on its own, C0, C1, F5 to FF
    keys.push_back(kKeyOther);
    state_ = State::kGround;
    return;
  }
  bytesLeft_ = sequence->continuations;
  codePoint_ = sequence->bits;
  nextLow_ = sequence->low;
  nextHigh_ = sequence->high;
  altCharacter_ = afterEsc;
  state_ = State::kUtf8;
}

void KeyDecoder::feedUtf8(unsigned char byte, std::vector<int>& keys) {
  if (byte < nextLow_ || byte > nextHigh_) {
    keys.push_back(kKeyOther);
    state_ = State::kGround;
    bytesLeft_ = 0;
    feedGround(byte, keys);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  nextLow_ = 0x80;
  nextHigh_ = 0xBF;
  if (--bytesLeft_ > 0) return;
  keys.push_back(altCharacter_ ? kKeyOther : glyphKey(codePoint_));
  state_ = State::kGround;
}

void KeyDecoder::feedGround(unsigned char byte, std::vector<int>& keys) {
  const bool afterCr = lastWasCr_;
  lastWasCr_ = false;
  switch (byte) {
    case kEsc:
      state_ = State::kEscape;
      return;
    case '\r':
      lastWasCr_ = true;
      keys.push_back(kKeyEnter);
      return;
    case '\n':
      if (!afterCr) keys.push_back(kKeyEnter);
      return;
    case 0x7F:
    case 0x08:
      keys.push_back(kKeyBackspace);
      return;
    case 0x1C:
      keys.push_back(kKeyBreak);
      return;
    default:
      if (utf8_ && byte >= 0x80) {
        startUtf8(byte, false, keys);
      } else {
        keys.push_back(byte);
      }
  }
}

void KeyDecoder::finishCsi(unsigned char finalByte, std::vector<int>& keys) {
  // Only plain digit/semicolon parameters name editing keys; private forms
  // (ESC [ ? ..., ESC [ < ...) are answers or mouse reports, not keys.
  const bool plain = params_.find_first_not_of("0123456789;") == std::string::npos;
  int key = kKeyOther;
  if (plain && finalByte == '~') {
    key = tildeKey(params_);
  } else if (plain) {
    key = cursorKey(finalByte);
  }
  keys.push_back(key);
  state_ = State::kGround;
  params_.clear();
}

void KeyDecoder::feed(unsigned char byte, std::vector<int>& keys) {
  switch (state_) {
    case State::kGround:
      feedGround(byte, keys);
      return;
    case State::kUtf8:
      feedUtf8(byte, keys);
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (utf8_ && byte >= 0x80) {
        startUtf8(byte, true, keys);
      } else if (byte >= 0x20 && byte != 0x7F) {  // Alt with a character
        keys.push_back(kKeyOther);
        state_ = State::kGround;
      } else {
        keys.push_back(kKeyEscape);
        state_ = State::kGround;
        feedGround(byte, keys);
      }
      return;
    case State::kSs3:
      state_ = State::kGround;
      if (byte >= 0x20 && byte < 0x7F) {
        keys.push_back(cursorKey(byte));
      } else {
        keys.push_back(kKeyOther);
        feedGround(byte, keys);
      }
      return;
    case State::kCsiBracket:
      state_ = State::kGround;
      keys.push_back(kKeyOther);
      if (byte < 0x20 || byte > 0x7E) feedGround(byte, keys);
      return;
    case State::kCsi:
      if (byte == '[' && params_.empty()) {
        state_ = State::kCsiBracket;
      } else if (byte >= 0x20 && byte <= 0x3F) {  // parameter and intermediate bytes
        if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
      } else if (byte >= 0x40 && byte <= 0x7E) {
        finishCsi(byte, keys);
      } else {
        keys.push_back(kKeyOther);
        state_ = State::kGround;
        params_.clear();
        feedGround(byte, keys);
      }
      return;
  }
}

void KeyDecoder::timeout(std::vector<int>& keys) {
  if (state_ == State::kEscape) {
    keys.push_back(kKeyEscape);
  } else if (state_ != State::kGround) {
    keys.push_back(kKeyOther);
  }
  state_ = State::kGround;
  params_.clear();
  bytesLeft_ = 0;
}

}  // namespace talvik
