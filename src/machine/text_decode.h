#pragma once

#include <string>
#include <string_view>

namespace brimtone {

// The text of a header field, an NSFe string or a playlist line, as UTF-8.
// Valid UTF-8 is kept as it is. Otherwise the bytes are read as Shift-JIS
// when they all form Shift-JIS characters and no character looks like a
// Latin-1 letter in disguise: a lone half-width katakana that is a Latin-1 letter,
// or a lone double-byte character whose lead is a Latin-1 letter or a
// Windows-1252 quote or dash and whose trail is plain ASCII, with ASCII on
// both sides, as in "Pok\xE9mon". Anything else is Windows-1252. Control
// characters other than tab and line ends are dropped.
std::string DecodeText(std::string_view bytes);

// The text up to its first zero byte, at most `size` bytes, decoded; a
// Shift-JIS lead byte cut off at the end of a full field is dropped, unless
// it is a Latin-1 letter after plain text.
std::string DecodeField(const char* field, std::size_t size);

}  // namespace brimtone
