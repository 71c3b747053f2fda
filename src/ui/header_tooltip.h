#pragma once

#include <QString>

namespace brimtone {

struct NsfHeader;
struct FileInfo;

// The header's title, artist and copyright, decoded, one a line, the empty
// ones left out.
QString HeaderTooltip(const NsfHeader& header);

// The loaded file's title, artist, copyright and ripper, one a line, the
// empty ones left out.
QString FileTooltip(const FileInfo& info);

// The file's lines, then the current track's title, author and length (its
// time and fade) where the file or its playlist gives them.
QString TrackTooltip(const FileInfo& info);

// A tool tip that shows the text as it is, even when it looks like markup.
QString PlainToolTip(const QString& text);

}  // namespace brimtone
