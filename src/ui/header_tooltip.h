#pragma once

#include <QString>

namespace brimtone {

struct NsfHeader;

// The header's title, artist and copyright as stored, one a line, the empty
// ones left out. Text that is not UTF-8 is read as Latin-1, so that no byte
// is lost.
QString HeaderTooltip(const NsfHeader& header);

// A tool tip that shows the text as it is, even when it looks like markup.
QString PlainToolTip(const QString& text);

}  // namespace brimtone
