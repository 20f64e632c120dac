/*
 * Writes a JSON value as compact text one byte per character, recursing through objects and arrays
 * and escaping strings before mapping them to cp1251. It reads such bytes back by converting them
 * to UTF-8 and handing them to the JSON parser.
 */
#include "fiscal/wire.h"

#include <charconv>
#include <cstdio>

namespace fiscal {

namespace {

void appendText(QByteArray& out, const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const char16_t c = s[i].unicode();
    switch (c) {
      case u'"':
        out += "\\\"";
        continue;
      case u'/':
        out += "\\/";
        continue;
      case u'\\':
        out += "\\\\";
        continue;
      case u'\b':
        out += "\\b";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\f':
        out += "\\f";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      out += '?';  // one character outside the code page
      ++i;
    } else {
      // Everything else, including a surrogate without its partner, goes to base::cp1251Byte one
      // unit at a time.
      out += base::cp1251Byte(c);
    }
  }
}

void appendValue(QByteArray& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      // Members come out in the value's own iteration order, which for ordered_json is insertion
      // order. Keys get the same escaping as string values.
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += '"';
        appendText(out, QString::fromStdString(it.key()));
        out += "\":";
        appendValue(out, it.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) out += ',';
        first = false;
        appendValue(out, e);
      }
      out += ']';
      break;
    }
    case Json::value_t::string:
      out += '"';
      appendText(out, QString::fromStdString(v.get<std::string>()));
      out += '"';
      break;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += QByteArray::number(v.get<qint64>());
      break;
    case Json::value_t::number_unsigned:
      out += QByteArray::number(v.get<quint64>());
      break;
    case Json::value_t::number_float: {
      char buf[64];
      // to_chars without a format gives the shortest text that reads back as the same double, so
      // 0.1 is written as 0.1.
      const auto r = std::to_chars(buf, buf + sizeof buf, v.get<double>());
      out.append(buf, r.ptr - buf);
      break;
    }
    // Null and every remaining type, such as binary or discarded, are written as null.
    default:
      out += "null";
      break;
  }
}

}  // namespace

QByteArray encodeBody(const Json& value) {
  QByteArray out;
  appendValue(out, value);
  return out;
}

// The bytes become a QString from cp1251 and then UTF-8 for the parser. Only the parser's own
// exceptions are caught, and error is left untouched on success.
std::optional<Json> decodeBody(const QByteArray& body, QString* error) {
  try {
    return Json::parse(fromCp1251(body).toStdString());
  } catch (const Json::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return std::nullopt;
  }
}

}  // namespace fiscal
