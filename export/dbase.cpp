/*
 * Writes, empties and reads dBASE tables byte by byte. The layout is a 32-byte header, one 32-byte
 * descriptor per field, a field-end byte, fixed-length records each led by a flag byte, and a
 * file-end mark. Every operation first runs readLayout, which rebuilds the field list and the
 * field offsets from the file itself, so appends follow the table's own layout rather than the
 * caller's. AppendDbf writes a header only for a missing file and then rereads it like any other.
 */
#include "export/dbase.h"

#include <QDate>
#include <QFile>
#include <QtEndian>

#include "base/cp1251.h"
#include "base/cp866.h"

namespace exporting {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kFieldSize = 32;
constexpr char kVersion = 0x03;          // dBASE III/IV table without memo
constexpr unsigned char kCp1251 = 0xC9;  // language driver: Russian Windows (cp1251)
constexpr unsigned char kCp866 = 0x65;   // language driver: Russian MS-DOS (cp866)
// A second language-driver value that ReadDbf, besides kCp866, takes as meaning cp866 text.
constexpr unsigned char kCp866Alt = 0x26;
constexpr char kFieldEnd = 0x0D;
constexpr char kFileEnd = 0x1A;

struct Layout {
  std::vector<DbfField> fields;
  std::vector<int> offsets;  // of each field inside a record (after the deletion flag)
  quint32 count = 0;
  quint16 headerLength = 0;
  quint16 recordLength = 0;
  unsigned char language = 0;
};

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

// Header bytes as written: 0 is the version, 8-9 the header length, 10-11 the record length and 29
// the language driver. The header length is 32 plus 32 per field plus 1, so three fields give 129.
// The record length is 1 for the flag byte plus the field lengths, so fields of 10 and 8 give 19.
// Names are cut to 10 Latin-1 bytes, which leaves the 11th name byte zero.
QByteArray header(const std::vector<DbfField>& fields, DbfCodePage codePage) {
  QByteArray h(kHeaderSize, '\0');
  h[0] = kVersion;
  int recordLength = 1;
  for (const DbfField& f : fields) recordLength += f.length;
  qToLittleEndian<quint16>(quint16(kHeaderSize + kFieldSize * fields.size() + 1), h.data() + 8);
  qToLittleEndian<quint16>(quint16(recordLength), h.data() + 10);
  h[29] = char(codePage == DbfCodePage::Cp866 ? kCp866 : kCp1251);
  for (const DbfField& f : fields) {
    QByteArray d(kFieldSize, '\0');
    const QByteArray name = f.name.toLatin1().left(10);
    std::copy(name.begin(), name.end(), d.begin());
    d[11] = f.type;
    d[16] = char(f.length);
    d[17] = char(f.decimals);
    h += d;
  }
  h += kFieldEnd;
  return h;
}

bool readLayout(QFile& file, Layout& l, QString* error) {
  file.seek(0);
  const QByteArray h = file.read(kHeaderSize);
  if (h.size() != kHeaderSize) return fail(error, QStringLiteral("not a dBASE table"));
  l.count = qFromLittleEndian<quint32>(h.constData() + 4);
  l.headerLength = qFromLittleEndian<quint16>(h.constData() + 8);
  l.recordLength = qFromLittleEndian<quint16>(h.constData() + 10);
  l.language = static_cast<unsigned char>(h[29]);
  int offset = 1;
  for (;;) {
    const QByteArray d = file.read(kFieldSize);
    // An empty read, or a descriptor that starts with the field-end byte, ends the list; a partial
    // descriptor is an error.
    if (d.isEmpty() || d[0] == kFieldEnd) break;
    if (d.size() != kFieldSize) return fail(error, QStringLiteral("a broken field list"));
    DbfField f;
    // Reads the 11 name bytes up to the first zero byte.
    f.name = QString::fromLatin1(d.left(11).constData()).trimmed();
    f.type = d[11];
    f.length = static_cast<unsigned char>(d[16]);
    f.decimals = static_cast<unsigned char>(d[17]);
    l.fields.push_back(f);
    l.offsets.push_back(offset);
    offset += f.length;
  }
  // The field lengths must add up to the header's record length, otherwise the layout is rejected.
  if (offset != l.recordLength) return fail(error, QStringLiteral("a broken field list"));
  return true;
}

// Each result is exactly f.length bytes long, because the caller replaces that many bytes at the
// field's offset.
QByteArray cell(const DbfField& f, const QVariant& v, DbfCodePage codePage) {
  QByteArray text;
  if (f.type == 'D') {
    const QDate d = v.toDate();
    text = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
    text = text.left(f.length);
    return text + QByteArray(f.length - text.size(), ' ');
  }
  if (f.type == 'N' || f.type == 'F') {
    // A null value gives a blank field. Otherwise the value is fixed-point text with the field's
    // decimals, right-aligned: 12.5 with length 8 and 2 decimals gives "   12.50", and 12345.0
    // with length 4 gives "****".
    if (!v.isNull()) text = QByteArray::number(v.toDouble(), 'f', f.decimals);
    if (text.size() > f.length) text = QByteArray(f.length, '*');  // dBASE's overflow mark
    return QByteArray(f.length - text.size(), ' ') + text;
  }
  // The text is cut after encoding, so the limit counts bytes in the chosen code page.
  text =
      (codePage == DbfCodePage::Cp866 ? base::toCp866(v.toString()) : base::toCp1251(v.toString()))
          .left(f.length);
  return text + QByteArray(f.length - text.size(), ' ');
}

}  // namespace

bool AppendDbf(const QString& path, const std::vector<DbfField>& fields,
               const std::vector<QVariantList>& rows, QString* error, DbfCodePage codePage) {
  QFile file(path);
  const bool exists = file.exists();
  if (!file.open(QIODevice::ReadWrite))
    return fail(error, path + QStringLiteral(": ") + file.errorString());
  if (!exists) {
    file.write(header(fields, codePage));
    file.write(QByteArray(1, kFileEnd));
  }
  Layout l;
  if (!readLayout(file, l, error)) return false;
  // Fields are matched by name, ignoring case, so `fields` may come in any order. When the table
  // holds a name twice, the later field wins.
  std::vector<int> at;  // the table's field of each given field
  for (const DbfField& f : fields) {
    int found = -1;
    for (int i = 0; i < static_cast<int>(l.fields.size()); ++i)
      if (l.fields[i].name.compare(f.name, Qt::CaseInsensitive) == 0) found = i;
    if (found < 0) return fail(error, path + QStringLiteral(": no field ") + f.name);
    at.push_back(found);
  }
  QByteArray out;
  for (const QVariantList& row : rows) {
    // The record starts as blanks, so the flag byte is a blank and fields missing from a short row
    // stay blank.
    QByteArray record(l.recordLength, ' ');
    // Values beyond the length of `fields` are ignored.
    for (std::size_t i = 0; i < at.size() && i < std::size_t(row.size()); ++i) {
      const DbfField& f = l.fields[at[i]];
      record.replace(l.offsets[at[i]], f.length, cell(f, row[qsizetype(i)], codePage));
    }
    out += record;
  }
  out += kFileEnd;
  // The new records go over the end-of-file mark.
  if (!file.seek(qint64(l.headerLength) + qint64(l.count) * l.recordLength) ||
      file.write(out) != out.size())
    return fail(error, path + QStringLiteral(": ") + file.errorString());
  QByteArray stamp(7, '\0');
  const QDate today = QDate::currentDate();
  stamp[0] = kVersion;
  // The year is stored in one byte as years since 1900.
  stamp[1] = char(today.year() - 1900);
  stamp[2] = char(today.month());
  stamp[3] = char(today.day());
  qToLittleEndian<quint32>(l.count + quint32(rows.size()), stamp.data() + 4);
  if (!file.seek(1) || file.write(stamp.mid(1)) != 6)
    return fail(error, path + QStringLiteral(": ") + file.errorString());
  return true;
}

// Truncates the file to its header, writes the end mark right after it and zeroes the record count
// at byte 4. The fields and the header date stay unchanged.
bool ClearDbf(const QString& path, QString* error) {
  QFile file(path);
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadWrite))
    return fail(error, path + QStringLiteral(": ") + file.errorString());
  Layout l;
  if (!readLayout(file, l, error)) return false;
  QByteArray count(4, '\0');
  if (!file.resize(qint64(l.headerLength)) || !file.seek(l.headerLength) ||
      file.write(QByteArray(1, kFileEnd)) != 1 || !file.seek(4) || file.write(count) != 4)
    return fail(error, path + QStringLiteral(": ") + file.errorString());
  return true;
}

// Reads as many records as the header counts; a short read stops early and keeps the rows read so
// far. Values are decoded according to the language byte and trimmed, so numbers come back as
// unpadded text.
std::vector<QStringList> ReadDbf(const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(error, path + QStringLiteral(": ") + file.errorString());
    return {};
  }
  Layout l;
  if (!readLayout(file, l, error)) return {};
  std::vector<QStringList> rows;
  file.seek(l.headerLength);
  for (quint32 r = 0; r < l.count; ++r) {
    const QByteArray record = file.read(l.recordLength);
    if (record.size() != l.recordLength) break;
    QStringList row;
    for (std::size_t i = 0; i < l.fields.size(); ++i) {
      const QByteArray bytes = record.mid(l.offsets[i], l.fields[i].length);
      const bool dos = l.language == kCp866 || l.language == kCp866Alt;
      row << (dos ? base::fromCp866(bytes) : base::fromCp1251(bytes)).trimmed();
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace exporting
