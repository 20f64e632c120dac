#include "base/cp866.h"

#include "base/single_byte.h"

namespace base {

namespace {

// Unicode of the cp866 bytes 0xF0..0xFF.
constexpr char16_t kTail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};

// The stand-in of a character cp866 lacks; 0 when there is none.
char16_t substitute(char16_t c) {
  switch (c) {
    case 0x0406:
      return u'I';  // І
    case 0x0456:
      return u'i';  // і
    case 0x0490:
      return 0x0413;  // Ґ -> Г
    case 0x0491:
      return 0x0433;  // ґ -> г
    case 0x2019:      // ’
    case 0x02BC:      // ʼ
    case 0x2018:
      return u'\'';
    case 0x00AB:  // «
    case 0x00BB:  // »
    case 0x201E:  // „
    case 0x201C:  // “
    case 0x201D:
      return u'"';  // ”
    case 0x2013:    // –
    case 0x2014:
      return u'-';  // —
    default:
      return 0;
  }
}

char byteOf(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (c >= 0x0410 && c <= 0x043F) return static_cast<char>(0x80 + (c - 0x0410));  // А..п
  if (c >= 0x0440 && c <= 0x044F) return static_cast<char>(0xE0 + (c - 0x0440));  // р..я
  for (int i = 0; i < 16; ++i)
    if (kTail[i] == c) return static_cast<char>(0xF0 + i);
  if (const char16_t s = substitute(c)) return byteOf(s);
  return '?';
}

}  // namespace

QByteArray toCp866(const QString& text) {
  return encodeSingleByte(text, byteOf);
}

QString fromCp866(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80)
      out += QChar(b);
    else if (b < 0xB0)
      out += QChar(char16_t(0x0410 + (b - 0x80)));
    else if (b >= 0xE0 && b < 0xF0)
      out += QChar(char16_t(0x0440 + (b - 0xE0)));
    else if (b >= 0xF0)
      out += QChar(kTail[b - 0xF0]);
    else
      out += QChar(u'?');  // the box-drawing characters: never written by the workstation
  }
  return out;
}

}  // namespace base
