/*
 * PrintTo overloads render Qt values as text: strings and list items in quotes, lists in braces
 * with commas, dates in ISO form and variants through their toString() text.
 */
#pragma once
// Readable Qt values in test failure messages.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << "{";
  // The separator goes before every item but the first, so a two-item list prints as {"a", "b"}
  // with no trailing comma.
  for (int i = 0; i < l.size(); ++i) *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
  *os << "}";
}
inline void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
inline void PrintTo(const QVariant& v, std::ostream* os) { *os << v.toString().toStdString(); }
