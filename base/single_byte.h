#pragma once
// What the single-byte code pages of the export files share: a text encoded character by
// character, a character outside the Basic Multilingual Plane (a surrogate pair) as one "?".

#include <QByteArray>
#include <QString>

namespace base {

template <typename ByteOf>
QByteArray encodeSingleByte(const QString& text, ByteOf byteOf) {
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += '?';
      ++i;
    } else {
      out += byteOf(c);
    }
  }
  return out;
}

}  // namespace base
