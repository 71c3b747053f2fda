/*
 * Builds the tooltip texts as lines joined by newlines, from a header or from a FileInfo. Empty
 * fields are dropped on the way, so a missing one leaves no blank line. The texts come out
 * unescaped; PlainToolTip is the separate step that keeps Qt from reading them as markup.
 */
#include "ui/header_tooltip.h"

#include <QStringList>
#include <QTextDocument>
#include <string>

#include "machine/file_info.h"
#include "machine/machine_state.h"
#include "machine/text_decode.h"

namespace brimtone {
namespace {

QStringList Lines(std::initializer_list<std::string> texts) {
  QStringList lines;
  for (const std::string& text : texts) {
    if (!text.empty()) lines << QString::fromStdString(text);
  }
  return lines;
}

QString Duration(int32_t ms) {
  // Rounds to the nearest second: 59499 ms shows as 0:59, 59500 ms as 1:00. Minutes run on past
  // 59.
  const int seconds = (ms + 500) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The file's own lines, which both tooltips open with.
QStringList FileLines(const FileInfo& info) {
  return Lines({info.title, info.artist, info.copyright, info.ripper});
}

}  // namespace

QString HeaderTooltip(const NsfHeader& header) {
  return Lines({DecodeField(header.songName, sizeof header.songName),
                DecodeField(header.artist, sizeof header.artist),
                DecodeField(header.rightsHolder, sizeof header.rightsHolder)})
      .join(QLatin1Char('\n'));
}

QString FileTooltip(const FileInfo& info) { return FileLines(info).join(QLatin1Char('\n')); }

QString TrackTooltip(const FileInfo& info) {
  QStringList lines = FileLines(info);
  const auto& order = info.Order();
  // A position outside the order, as with an empty one, leaves the file's lines alone.
  if (info.position >= 0 && info.position < static_cast<int>(order.size())) {
    const TrackEntry& entry = order[static_cast<size_t>(info.position)];
    // A track the file says nothing about adds nothing.
    if (!entry.title.empty()) {
      // Tracks count from zero, so 0 shows as 1. The title is filled in last, so that a "%2"
      // inside it is not taken for a placeholder.
      lines << QStringLiteral("Track %1: %2")
                   .arg(entry.track + 1)
                   .arg(QString::fromStdString(entry.title));
    } else if (!entry.author.empty() || entry.timeMs) {
      lines << QStringLiteral("Track %1").arg(entry.track + 1);
    }
    if (!entry.author.empty())
      lines << QStringLiteral("by ") + QString::fromStdString(entry.author);
    if (entry.timeMs) {
      lines << QStringLiteral("Length %1, then a %2 fade")
                   .arg(Duration(*entry.timeMs), Duration(entry.fadeMs.value_or(kDefaultFadeMs)));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

QString PlainToolTip(const QString& text) {
  // Qt shows a tool tip as rich text when it looks like it. The conversion escapes the markup, and
  // WhiteSpacePre keeps the spaces and line breaks.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

}  // namespace brimtone
