#include "ui/number_field.h"

#include <gtest/gtest.h>

namespace brimtone {
namespace {

TEST(ParseUnsignedField, ReadsTheLeadingNumberOfTheFirstCharacters) {
  struct Case {
    const char* text;
    std::size_t maxChars;
    std::optional<uint32_t> expected;
  };
  const Case cases[] = {
      {"0", 18, 0u},
      {"42", 18, 42u},
      {"  \t7", 18, 7u},
      {"12abc", 18, 12u},
      {"007", 18, 7u},
      {"4294967295", 18, 4294967295u},
      // A nine-digit number is whole at 18 characters, cut at 8.
      {"123456789", 18, 123456789u},
      {"123456789", 8, 12345678u},
      // The cut comes before the digits: blanks count as characters.
      {"        5", 8, std::nullopt},
      // Too large for 32 bits does not parse, also when 18 digits are kept.
      {"4294967296", 18, std::nullopt},
      {"9999999999999999999999", 18, std::nullopt},
      {"", 18, std::nullopt},
      {"abc", 18, std::nullopt},
      {"-1", 18, std::nullopt},
      {"+5", 18, std::nullopt},
      {"5", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUnsignedField(c.text, c.maxChars), c.expected)
        << '"' << c.text << "\" in " << c.maxChars;
  }
}

}  // namespace
}  // namespace brimtone
