#include "machine/text_decode.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/shift_jis_table.h"

namespace brimtone {
namespace {

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool Kept(uint32_t code) { return code >= 0x20 || code == '\t' || code == '\n' || code == '\r'; }

// Strict UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool DecodeUtf8(std::string_view bytes, std::vector<uint32_t>& codes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    int extra = 0;
    uint32_t code = lead;
    uint32_t lowest = 0;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, lowest = 0x10000;
    } else {
      return false;
    }
    if (i + extra >= bytes.size() && extra > 0) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) return false;
    codes.push_back(code);
    i += 1 + extra;
  }
  return true;
}

bool IsShiftJisLead(uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }
bool IsHalfWidthKana(uint8_t byte) { return byte >= 0xA1 && byte <= 0xDF; }
bool IsLatin1Letter(uint8_t byte) { return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7; }
// Windows-1252's ellipsis, quotes, bullet and dashes.
bool IsWindowsPunctuation(uint8_t byte) { return byte == 0x85 || (byte >= 0x91 && byte <= 0x97); }

// A 32-byte field, full or with its zero, may end in half a character.
constexpr size_t kCutFieldBytes = 31;

// One decoded Shift-JIS character with the bytes it came from.
struct ShiftJisChar {
  uint32_t code;
  uint8_t lead;
  uint8_t trail;  // 0 for a single byte
};

// fieldEnd: the bytes fill a fixed field, whose last character may be cut.
bool DecodeShiftJis(std::string_view bytes, bool fieldEnd, std::vector<ShiftJisChar>& chars) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    if (lead < 0x80) {
      chars.push_back({lead, lead, 0});
      ++i;
    } else if (IsHalfWidthKana(lead)) {
      chars.push_back({0xFF61u + (lead - 0xA1u), lead, 0});
      ++i;
    } else if (IsShiftJisLead(lead) && lead <= 0xFC) {
      // A field may cut a double-byte character in two; a Latin-1 letter
      // after plain text is a lone letter, not half of one.
      if (i + 1 == bytes.size()) {
        return fieldEnd && !(IsLatin1Letter(lead) && (chars.empty() || chars.back().code < 0x80));
      }
      const auto trail = static_cast<uint8_t>(bytes[i + 1]);
      if (trail < 0x40 || trail > 0xFC) return false;
      const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0xA0 - 0x81);
      const uint16_t code = kShiftJisTable[row * kShiftJisTrails + (trail - 0x40)];
      if (code == 0) return false;
      chars.push_back({code, lead, trail});
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

bool IsAsciiAt(const std::vector<ShiftJisChar>& chars, size_t i) {
  return i >= chars.size() || chars[i].code < 0x80;
}

// A lone character that reads more naturally as a Latin-1 letter.
bool LooksLatin(const std::vector<ShiftJisChar>& chars) {
  for (size_t i = 0; i < chars.size(); ++i) {
    const ShiftJisChar& c = chars[i];
    if (c.code < 0x80) continue;
    const bool lone = (i == 0 || IsAsciiAt(chars, i - 1)) && IsAsciiAt(chars, i + 1);
    if (!lone) continue;
    if (c.trail == 0 && IsLatin1Letter(c.lead)) return true;
    if (c.trail != 0 && c.trail < 0x80 &&
        (IsLatin1Letter(c.lead) || IsWindowsPunctuation(c.lead))) {
      return true;
    }
  }
  return false;
}

// Windows-1252's $80-$9F; the five bytes it leaves undefined keep their
// C1 values, which are then dropped as control characters.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t Windows1252(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

bool IsControl(uint32_t code) { return !Kept(code) || (code >= 0x7F && code < 0xA0); }

std::string Decoded(std::string_view bytes, bool fieldEnd) {
  std::string out;
  std::vector<uint32_t> codes;
  if (!DecodeUtf8(bytes, codes)) {
    codes.clear();
    std::vector<ShiftJisChar> chars;
    if (DecodeShiftJis(bytes, fieldEnd, chars) && !LooksLatin(chars)) {
      for (const ShiftJisChar& c : chars) codes.push_back(c.code);
    } else {
      codes.clear();
      for (const char c : bytes) codes.push_back(Windows1252(static_cast<uint8_t>(c)));
    }
  }
  for (const uint32_t code : codes) {
    if (!IsControl(code)) AppendUtf8(out, code);
  }
  return out;
}

}  // namespace

std::string DecodeText(std::string_view bytes) { return Decoded(bytes, false); }

std::string DecodeField(const char* field, std::size_t size) {
  const std::string_view bytes(field, strnlen(field, size));
  return Decoded(bytes, bytes.size() >= kCutFieldBytes);
}

}  // namespace brimtone
