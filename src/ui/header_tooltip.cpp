/*
 * Builds the tool tip from three fixed-size header fields, each decoded separately, so one may
 * fall back to Latin-1 while another stays UTF-8.
 */
#include "ui/header_tooltip.h"

#include <QStringConverter>
#include <QStringList>
#include <QTextDocument>
#include <algorithm>
#include <iterator>

#include "machine/machine_state.h"

namespace brimtone {
namespace {

// The bytes up to the first zero; a full field has none.
QString FieldText(const char (&field)[32]) {
  const QByteArray bytes(field, std::find(std::begin(field), std::end(field), '\0') - field);
  // Stateless makes a sequence cut off at the field's end an error.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Converting to QString runs the decoder, so hasError must be asked afterwards.
  QString text = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace

QString HeaderTooltip(const NsfHeader& header) {
  QStringList lines;
  for (const auto* field : {&header.songName, &header.artist, &header.rightsHolder}) {
    const QString text = FieldText(*field);
    if (!text.isEmpty()) lines << text;
  }
  return lines.join(QLatin1Char('\n'));
}

QString PlainToolTip(const QString& text) {
  // WhiteSpacePre keeps the line breaks between the fields.
  return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

}  // namespace brimtone
