/*
 * Turns Firebird client results into the program's own values: status vectors become Error objects
 * whose kind is chosen from the engine's codes, fetched columns become QVariants, and dates, times
 * and lock time-outs are encoded as the client API wants them. codesOf flattens a status vector so
 * makeError can classify it. readValue converts one column and calls readBlob for BLOB ids, which
 * needs the database and transaction handles the fetch used. affectedRows reads the record counts
 * after a statement has run.
 */
#include "db/firebird.h"

#include <cstdlib>
#include <cstring>

namespace db::fb {

namespace {

// ---- errors ----------------------------------------------------------------------------

// The codes of a status vector, with the first string argument after each code.
struct Code {
  ISC_STATUS code;
  // Only the first isc_arg_string or isc_arg_cstring after the code is kept; later strings and
  // interpreted or SQL-state texts are skipped.
  QString firstString;
};

// Walks the vector as tags each followed by their values (two for isc_arg_cstring: a length and a
// pointer), so every case must consume exactly the words its tag carries or the walk loses step.
std::vector<Code> codesOf(const ISC_STATUS* s) {
  std::vector<Code> out;
  while (*s != isc_arg_end) {
    const ISC_STATUS arg = *s++;
    switch (arg) {
      case isc_arg_gds:
        out.push_back({*s++, {}});
        break;
      case isc_arg_string:
      case isc_arg_interpreted:
      case isc_arg_sql_state: {
        const char* str = reinterpret_cast<const char*>(*s++);
        if (arg == isc_arg_string && !out.empty() && out.back().firstString.isEmpty() && str)
          out.back().firstString = QString::fromUtf8(str);
        break;
      }
      case isc_arg_cstring: {
        // A counted string has no terminator, so its length bounds the decoding.
        const auto len = static_cast<qsizetype>(*s++);
        const char* str = reinterpret_cast<const char*>(*s++);
        if (!out.empty() && out.back().firstString.isEmpty() && str)
          out.back().firstString = QString::fromUtf8(str, len);
        break;
      }
      case isc_arg_warning:  // warnings follow the errors; they decide nothing here
        return out;
      default:  // isc_arg_number and the operating system's codes
        ++s;
        break;
    }
  }
  return out;
}

bool has(const std::vector<Code>& codes, ISC_STATUS c) {
  for (const Code& x : codes)
    if (x.code == c) return true;
  return false;
}

// ISC dates count days from 17 November 1858; times tenths of milliseconds.
constexpr qint64 kIscDateBase = 2400001;

// Divides by ten to the power of -scale: 12345 with scale -2 gives 123.45; a scale of zero or more
// returns the value unchanged.
double scaled(qint64 v, int scale) {
  double div = 1;
  for (int i = 0; i < -scale; ++i) div *= 10;
  return double(v) / div;
}

}  // namespace

// fb_interpret writes one message into buf and advances p past its arguments, returning 0 when
// none are left, so the loop joins every message with newlines; an empty result falls back to a
// fixed text.
QString statusText(const ISC_STATUS* status) {
  QString text;
  char buf[1024];
  const ISC_STATUS* p = status;
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!text.isEmpty()) text += "\n";
    text += QString::fromUtf8(buf);
  }
  return text.isEmpty() ? QStringLiteral("database error") : text;
}

// lockWaited: the failed statement ran in a transaction that waits for locks and waited
// until its time-out lapsed (Firebird 3 reports a lapsed wait with the codes of a conflict).
Error makeError(const ISC_STATUS* status, bool lockWaited) {
  const QString text = statusText(status);
  const auto codes = codesOf(status);
  // The first engine code, or 0 when the vector holds none, is passed on as the error's number.
  const long first = codes.empty() ? 0 : long(codes.front().code);
  ErrorKind kind = ErrorKind::Other;
  QString exception;
  // A lost connection wins over every other kind, whatever position its code has in the vector.
  for (const Code& c : codes) {
    switch (c.code) {
      case isc_network_error:
      case isc_net_read_err:
      case isc_net_write_err:
      case isc_lost_db_connection:
      case isc_att_shutdown:
      case isc_shutdown:
      case isc_conn_lost:
      case isc_bad_db_handle:
        kind = ErrorKind::ConnectionLost;
        break;
      default:
        break;
    }
    if (kind != ErrorKind::Other) break;
  }
  if (kind == ErrorKind::Other) {
    if (has(codes, isc_lock_timeout)) {
      kind = ErrorKind::LockTimeout;
    } else if (has(codes, isc_deadlock) || has(codes, isc_update_conflict) ||
               has(codes, isc_lock_conflict)) {
      // A lapsed wait and a conflict report the same codes, so the caller's lockWaited flag
      // decides between the two.
      kind = lockWaited ? ErrorKind::LockTimeout : ErrorKind::LockConflict;
    } else if (has(codes, isc_except)) {
      kind = ErrorKind::UserException;
      // isc_except <number>, then the exception's name as the next code's string.
      bool seen = false;
      // With no non-empty string after isc_except, exception stays empty.
      for (const Code& c : codes) {
        if (seen && !c.firstString.isEmpty()) {
          exception = c.firstString;
          break;
        }
        if (c.code == isc_except) seen = true;
      }
    } else if (has(codes, isc_unique_key_violation) || has(codes, isc_no_dup) ||
               has(codes, isc_foreign_key) || has(codes, isc_check_constraint) ||
               has(codes, isc_not_valid)) {
      kind = ErrorKind::Constraint;
    }
  }
  return Error(text, kind, exception, first);
}

Error notConnected() {
  return Error(QStringLiteral("database is not connected"), ErrorKind::ConnectionLost);
}

// ---- descriptor areas ------------------------------------------------------------------

Sqlda makeSqlda(int n) {
  // n below 1 is raised to 1, and calloc zeroes the area so every variable starts empty.
  if (n < 1) n = 1;
  auto* p = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
  p->version = SQLDA_VERSION1;
  p->sqln = static_cast<ISC_SHORT>(n);
  return Sqlda(p);
}

ISC_DATE toIscDate(const QDate& d) {
  // For example, 2000-01-01 is Julian day 2451545 and becomes 51544.
  return ISC_DATE(d.toJulianDay() - kIscDateBase);
}
ISC_TIME toIscTime(const QTime& t) {
  // Milliseconds times ten gives tenths of a millisecond: 01:00:00 is 3,600,000 ms and becomes
  // 36,000,000.
  return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}
QDate fromIscDate(ISC_DATE d) {
  return QDate::fromJulianDay(qint64(d) + kIscDateBase);
}
QTime fromIscTime(ISC_TIME t) {
  // Dividing by ten drops the last digit, so 12,345 tenths read back as 1,234 ms.
  return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

QMetaType typeOf(const XSQLVAR& v) {
  // The low bit of sqltype only marks a nullable column, so it is masked off before matching.
  const int t = v.sqltype & ~1;
  switch (t) {
    case SQL_SHORT:
    case SQL_LONG:
      // A negative scale marks a fixed-point column, which reads as a double.
      return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64:
      return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return QMetaType(QMetaType::Double);
    case SQL_TIMESTAMP:
      return QMetaType(QMetaType::QDateTime);
    case SQL_TYPE_DATE:
      return QMetaType(QMetaType::QDate);
    case SQL_TYPE_TIME:
      return QMetaType(QMetaType::QTime);
    case SQL_BOOLEAN:
      return QMetaType(QMetaType::Bool);
    case SQL_BLOB:
      // Subtype 1 means text for a BLOB but the OCTETS character set for CHAR and VARCHAR, so the
      // two mappings are opposite.
      return QMetaType(v.sqlsubtype == 1 ? QMetaType::QString : QMetaType::QByteArray);
    case SQL_TEXT:
    case SQL_VARYING:
      return QMetaType(v.sqlsubtype == 1 ? QMetaType::QByteArray : QMetaType::QString);
    default:
      return QMetaType();
  }
}

std::vector<char> tpb(std::initializer_list<char> items, int lockTimeout) {
  std::vector<char> b;
  b.reserve(items.size() + 7);
  b.push_back(char(isc_tpb_version3));
  for (char item : items) b.push_back(item);
  if (lockTimeout > 0) {
    b.push_back(char(isc_tpb_lock_timeout));
    b.push_back(4);
    // The time-out goes least significant byte first: 10 seconds becomes 0x0a, 0, 0, 0.
    for (int i = 0; i < 4; ++i) b.push_back(char((lockTimeout >> (8 * i)) & 0xff));
  }
  return b;
}

void readInfo(ISC_STATUS* st, isc_stmt_handle* h, char item, char* buf, short size) {
  isc_dsql_sql_info(st, h, 1, &item, size, buf);
}

QByteArray readBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id) {
  ISC_STATUS_ARRAY st;
  isc_blob_handle blob = 0;
  if (isc_open_blob2(st, db, tr, &blob, &id, 0, nullptr)) throw makeError(st);
  QByteArray out;
  char buf[16384];
  for (;;) {
    unsigned short got = 0;
    // isc_segment means the segment was larger than buf and only part came back; that part is
    // still appended and the next call continues it.
    const ISC_STATUS r = isc_get_segment(st, &blob, &got, sizeof buf, buf);
    if (r && r != isc_segment) {
      if (r == isc_segstr_eof) break;
      // The error is built before closing, because the close writes its own status into st.
      const Error e = makeError(st);
      isc_close_blob(st, &blob);
      throw e;
    }
    out.append(buf, got);
  }
  isc_close_blob(st, &blob);
  return out;
}

QVariant readValue(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr) {
  // A nullable column with a negative indicator yields a null QVariant that still carries the
  // column's Qt type.
  if ((v.sqltype & 1) && *v.sqlind < 0) return QVariant(typeOf(v));
  const char* p = v.sqldata;
  // Values are copied out with memcpy so sqldata need not be aligned for the type read.
  auto get = [p](auto zero) {
    decltype(zero) x;
    std::memcpy(&x, p, sizeof x);
    return x;
  };
  switch (v.sqltype & ~1) {
    case SQL_TEXT: {
      if (v.sqlsubtype == 1) return QByteArray(p, v.sqllen);
      // CHAR comes blank-padded to its byte length; the padding is dropped.
      int n = v.sqllen;
      while (n > 0 && p[n - 1] == ' ') --n;
      return QString::fromUtf8(p, n);
    }
    case SQL_VARYING: {
      // VARCHAR data starts with a two-byte length, followed by that many bytes.
      const auto n = get(short());
      if (v.sqlsubtype == 1) return QByteArray(p + 2, n);
      return QString::fromUtf8(p + 2, n);
    }
    case SQL_SHORT: {
      const auto x = get(short());
      return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_LONG: {
      const auto x = get(ISC_LONG());
      return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(int(x));
    }
    case SQL_INT64: {
      const auto x = get(ISC_INT64());
      return v.sqlscale < 0 ? QVariant(scaled(x, v.sqlscale)) : QVariant(qlonglong(x));
    }
    case SQL_FLOAT:
      return double(get(float()));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return get(double());
    case SQL_TIMESTAMP: {
      const auto ts = get(ISC_TIMESTAMP());
      return QDateTime(fromIscDate(ts.timestamp_date), fromIscTime(ts.timestamp_time));
    }
    case SQL_TYPE_DATE:
      return fromIscDate(get(ISC_DATE()));
    case SQL_TYPE_TIME:
      return fromIscTime(get(ISC_TIME()));
    case SQL_BOOLEAN:
      return get(FB_BOOLEAN()) != FB_FALSE;
    case SQL_BLOB: {
      // The column holds only the BLOB's id; its bytes are read through the same transaction.
      const QByteArray b = readBlob(db, tr, get(ISC_QUAD()));
      return v.sqlsubtype == 1 ? QVariant(QString::fromUtf8(b)) : QVariant(b);
    }
    default:
      return {};
  }
}

int affectedRows(isc_stmt_handle* h, int type) {
  char item = 0;
  switch (type) {
    case isc_info_sql_stmt_insert:
      item = isc_info_req_insert_count;
      break;
    case isc_info_sql_stmt_update:
      item = isc_info_req_update_count;
      break;
    case isc_info_sql_stmt_delete:
      item = isc_info_req_delete_count;
      break;
    default:
      return -1;
  }
  ISC_STATUS_ARRAY st;
  char buf[64];
  readInfo(st, h, isc_info_sql_records, buf, sizeof buf);
  // A non-zero second status word reports a failed info call.
  if (st[0] == 1 && st[1]) return -1;
  if (buf[0] != isc_info_sql_records) return -1;
  // The reply begins with the isc_info_sql_records tag and a two-byte length, skipped here; then
  // come clusters of a counter code, a two-byte length and the value.
  const char* p = buf + 3;
  const char* end = buf + sizeof buf;
  while (p < end && *p != isc_info_end) {
    const char code = *p++;
    const short len = short(isc_vax_integer(p, 2));
    p += 2;
    // Only the counter for this statement's type is returned; counts of other operations in the
    // same reply are skipped.
    if (code == item) return int(isc_vax_integer(p, len));
    p += len;
  }
  return -1;
}

}  // namespace db::fb
