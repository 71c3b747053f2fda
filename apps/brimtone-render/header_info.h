#pragma once

#include <string>

#include "machine/machine_state.h"

namespace brimtone::render {

// A header text field up to its first zero byte (at most its 32 bytes),
// printable ASCII as it is, a backslash as \\ and any other byte as \xNN.
std::string EscapedText(const char (&field)[32]);

// The header report of --info. stored is the header as the file holds it,
// loaded the copy the loader keeps (with a zero track count or starting
// track replaced).
std::string HeaderInfoText(const NsfHeader& stored, const NsfHeader& loaded);
std::string HeaderInfoJson(const NsfHeader& stored, const NsfHeader& loaded);

}  // namespace brimtone::render
