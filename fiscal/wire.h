#pragma once
// What travels to the driver service: JSON text in the desk's ANSI code page (cp1251), with
// members in the order they were put in and the escaping the service was written for:
// only '"', '/' and '\' get a backslash, control characters become \b \t \n \f \r or \uXXXX,
// everything else is written as its cp1251 byte.

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/cp1251.h"

namespace fiscal {

using Json = nlohmann::ordered_json;

// A character cp1251 has no byte for becomes '?' (base/cp1251.h).
using base::fromCp1251;
using base::toCp1251;

// Compact JSON text (no blanks between tokens) of the object, in cp1251.
QByteArray encodeBody(const Json& value);

// The reverse, for the emulator: cp1251 bytes to a JSON value; nothing when the text is not
// JSON (error then says why).
std::optional<Json> decodeBody(const QByteArray& body, QString* error = nullptr);

// A JSON string member built from a QString (UTF-8 inside the JSON value).
inline Json jsonText(const QString& s) {
  return Json(s.toStdString());
}
inline QString qtext(const Json& j) {
  return QString::fromStdString(j.get<std::string>());
}

}  // namespace fiscal
