#pragma once
// The ANSI code page of the desks and of the peers that were written for it (the fiscal
// driver service, the web database of the station list): cp1251, converted in one place.

#include <QByteArray>
#include <QString>

namespace base {

// The cp1251 byte of a UTF-16 unit; '?' where the code page has no character.
char cp1251Byte(char16_t c);
// A character cp1251 has no byte for becomes '?', as the ANSI conversion of the desk did.
QByteArray toCp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);

}  // namespace base
