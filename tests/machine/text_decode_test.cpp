/*
 * Checks how text bytes of unstated encoding become UTF-8. DecodeText has to tell the encoding
 * from the bytes alone, while DecodeField first finds where a fixed-size field ends and allows for
 * a character cut off by it.
 */
#include "machine/text_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brimtone {
namespace {

constexpr const char* kDragon = "\x83\x68\x83\x89\x83\x53\x83\x93\x83\x4E\x83\x47\x83\x58\x83\x67";

TEST(DecodeText, TellsUtf8ShiftJisAndLatin1Apart) {
  // One byte can read two ways: 0xDC is a half-width kana among other kana but a capital U umlaut
  // before plain letters. Some literals are split because a hex escape would swallow a following
  // letter such as b.
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"ASCII", "Mega Man V", "Mega Man V"},
      {"UTF-8 kept", "Pok\xC3\xA9mon \xE3\x83\x9C\xE3\x82\xB9", "Pokémon ボス"},
      {"Shift-JIS kana", kDragon, "ドラゴンクエスト"},
      {"Shift-JIS kanji", "\x96\x82\x8A\x45\x91\xBA", "魔界村"},
      {"Shift-JIS full-width punctuation",
       "\x81\x75\x90\xED\x93\xAC\x81\x76\x83\x65\x81\x5B\x83\x7D", "「戦闘」テーマ"},
      {"Shift-JIS with ASCII", "Stage 1 \x83\x7B\x83\x58", "Stage 1 ボス"},
      {"Shift-JIS half-width kana", "\xCA\xDF\xDC\xB0", "ﾊﾟﾜｰ"},
      {"a lone lead byte at the end of a short text is Latin-1", "Caf\x83", "Cafƒ"},
      // Only a fixed field cuts a character: a long text keeps its last letter.
      {"a long text ending in a Latin-1 letter", "Theme of the Enchanted Forest Caf\xE9",
       "Theme of the Enchanted Forest Café"},
      {"Latin-1 e acute", "Pok\xE9mon", "Pokémon"},
      {"Latin-1 capital U umlaut",
       "\xDC"
       "ber",
       "Über"},
      {"Latin-1 e grave", "Fr\xE8re Jacques", "Frère Jacques"},
      {"Windows-1252 quotes",
       "\x93"
       "Quoted\x94",
       "\xE2\x80\x9CQuoted\xE2\x80\x9D"},
      {"control characters dropped",
       "A\x01"
       "B\x7F"
       "C",
       "ABC"},
      {"overlong UTF-8 is not UTF-8", "\xC0\xAF", "ﾀｯ"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeText(c.bytes), c.text) << c.name;
  }
}

TEST(DecodeText, AFieldEndsAtItsZeroOrItsSize) {
  // No terminating zero here, so only the size stops the reading.
  const char field[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  EXPECT_EQ(DecodeField(field, sizeof field), "ABCDEFGH");
  EXPECT_EQ(DecodeField("AB\0CD", 5), "AB");
}

// A full 32-byte header field may cut its last double-byte character in
// two; a Latin-1 letter after plain text there is a letter of its own.
TEST(DecodeText, AFullFieldMayEndInHalfACharacter) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {std::string(kDragon) + std::string(kDragon).substr(0, 15), "ドラゴンクエストドラゴンクエス"},
      {"Theme of the Enchanted Forest \xE9", "Theme of the Enchanted Forest é"},
  };
  for (const auto& c : cases) {
    // 31 bytes plus the zero left by the initialiser fill the field exactly. In the first case the
    // 31st byte is a lead byte without its partner, and the text expected leaves it out.
    ASSERT_EQ(c.bytes.size(), 31u);
    char field[32] = {};
    std::copy(c.bytes.begin(), c.bytes.end(), field);
    EXPECT_EQ(DecodeField(field, sizeof field), c.text);
  }
}

}  // namespace
}  // namespace brimtone
