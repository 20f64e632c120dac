#pragma once
// The DOS code page of the accounting system's files (the cash orders' DBF tables): cp866,
// converted in one place.
//
// cp866 has the Russian alphabet, Ё ё, Є є, Ї ї and Ў ў, but not the Ukrainian І і and Ґ ґ.
// Those are written as the letters that look and read the same, so a name stays readable in
// the accounting system: І -> Latin I, і -> Latin i, Ґ -> Г, ґ -> г. The typographic
// apostrophes (’ ʼ) of Ukrainian names become "'", the quotation marks « » „ “ ” become '"',
// the dashes – — become '-'. Any other character the code page lacks becomes '?'.

#include <QByteArray>
#include <QString>

namespace base {

QByteArray toCp866(const QString& text);
QString fromCp866(const QByteArray& bytes);

}  // namespace base
