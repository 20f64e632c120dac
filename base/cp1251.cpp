/*
 * Converts between UTF-16 and cp1251: by arithmetic for the ASCII half and the contiguous letter
 * block, and by the kHigh table for the bytes in between.
 */
#include "base/cp1251.h"

#include "base/single_byte.h"

namespace base {

namespace {

// Unicode of the cp1251 bytes 0x80..0xFF (0 where the code page has no character).
constexpr char16_t kHigh[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  //
};

}  // namespace

char cp1251Byte(char16_t c) {
  if (c < 0x80) return static_cast<char>(c);
  // The 64 letters 0x0410..0x044F map onto 0xC0..0xFF in order, so 0x0415 gives 0xC0 + 5 = 0xC5.
  if (c >= 0x0410 && c <= 0x044F) return static_cast<char>(0xC0 + (c - 0x0410));
  // Only the first 64 entries, for 0x80..0xBF, are searched; a zero entry never matches because c
  // is at least 0x80 here.
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

QByteArray toCp1251(const QString& text) {
  return encodeSingleByte(text, cp1251Byte);
}

QString fromCp1251(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // A byte 0x80..0xBF without a character in kHigh becomes '?'.
    if (b < 0x80)
      out += QChar(b);
    else if (b >= 0xC0)
      out += QChar(char16_t(0x0410 + (b - 0xC0)));
    else
      out += kHigh[b - 0x80] ? QChar(kHigh[b - 0x80]) : QChar(u'?');
  }
  return out;
}

}  // namespace base
