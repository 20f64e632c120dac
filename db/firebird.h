#pragma once
// The Firebird client library as db::Database uses it: errors from status vectors, descriptor
// areas, value conversions both ways, transaction parameter blocks. Internal to db/; nothing
// outside the database class includes it. Functions throw nothing unless they say so.

#include <ibase.h>

#include <QDate>
#include <QMetaType>
#include <QTime>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <vector>

#include "db/database.h"

namespace db::fb {

constexpr short kCharsetUtf8 = 4;

// The engine's text of a status vector, one line per message.
QString statusText(const ISC_STATUS* status);

// The error of a failed call, its kind decided from the engine's codes; lockWaited: the
// statement waited for a lock at least the lock time-out (a lapsed wait reports the same codes
// as a conflict).
Error makeError(const ISC_STATUS* status, bool lockWaited = false);
Error notConnected();

struct SqldaFree {
  void operator()(XSQLDA* p) const { std::free(p); }
};
using Sqlda = std::unique_ptr<XSQLDA, SqldaFree>;
// A descriptor area for n columns (at least one).
Sqlda makeSqlda(int n);

ISC_DATE toIscDate(const QDate& d);
ISC_TIME toIscTime(const QTime& t);
QDate fromIscDate(ISC_DATE d);
QTime fromIscTime(ISC_TIME t);
// The Qt type a column reads as.
QMetaType typeOf(const XSQLVAR& v);

// A transaction parameter block of the given items, with a lock time-out in seconds when > 0.
std::vector<char> tpb(std::initializer_list<char> items, int lockTimeout = -1);

void readInfo(ISC_STATUS* st, isc_stmt_handle* h, char item, char* buf, short size);

// Input values as the engine wants them: each value goes in its own type and the engine
// converts it to the parameter's (a text longer than its column gives the engine's error).
class Binder {
 public:
  Binder(XSQLDA* in, const std::vector<XSQLVAR>& described, const Params& params, isc_db_handle* db,
         isc_tr_handle* tr) {
    data_.resize(in->sqld);
    nulls_.resize(in->sqld);
    for (int i = 0; i < in->sqld; ++i) {
      XSQLVAR& v = in->sqlvar[i];
      v = described[i];
      const QVariant val = i < params.size() ? params.at(i) : QVariant();
      bind(v, i, val, db, tr);
    }
  }

 private:
  template <typename T>
  void put(XSQLVAR& v, int i, short type, T value, short scale = 0) {
    data_[i].resize(sizeof(T));
    std::memcpy(data_[i].data(), &value, sizeof(T));
    v.sqltype = type | 1;
    v.sqlscale = scale;
    v.sqllen = sizeof(T);
  }

  void putText(XSQLVAR& v, int i, const QByteArray& bytes, short charset) {
    if (bytes.size() > 32767) throw Error(QStringLiteral("text parameter too long"));
    data_[i] = bytes;
    if (data_[i].isEmpty()) data_[i].resize(1);  // a buffer even for ''
    v.sqltype = SQL_TEXT | 1;
    v.sqlsubtype = charset;
    v.sqlscale = 0;
    v.sqllen = static_cast<ISC_SHORT>(bytes.size());
  }

  void putBlob(XSQLVAR& v, int i, const QByteArray& bytes, isc_db_handle* db, isc_tr_handle* tr) {
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(st, db, tr, &blob, &id, 0, nullptr)) throw makeError(st);
    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
      const auto n = static_cast<unsigned short>(qMin<qsizetype>(32768, bytes.size() - at));
      if (isc_put_segment(st, &blob, n, bytes.constData() + at)) {
        const Error e = makeError(st);
        isc_cancel_blob(st, &blob);
        throw e;
      }
    }
    if (isc_close_blob(st, &blob)) throw makeError(st);
    put(v, i, SQL_BLOB, id);
  }

  void bind(XSQLVAR& v, int i, const QVariant& val, isc_db_handle* db, isc_tr_handle* tr) {
    const int described = v.sqltype & ~1;
    const bool textParam = described == SQL_TEXT || described == SQL_VARYING;
    nulls_[i] = 0;
    v.sqlind = &nulls_[i];
    if (val.isNull()) {
      data_[i].resize(qMax<int>(v.sqllen, 1) + 2);
      v.sqltype = static_cast<ISC_SHORT>(described | 1);
      nulls_[i] = -1;
      v.sqldata = data_[i].data();
      return;
    }
    switch (val.typeId()) {
      case QMetaType::Bool:
        if (described == SQL_BOOLEAN)
          put(v, i, SQL_BOOLEAN, static_cast<FB_BOOLEAN>(val.toBool() ? FB_TRUE : FB_FALSE));
        else if (textParam)
          putText(v, i, val.toString().toUtf8(), v.sqlsubtype);
        else
          put(v, i, SQL_LONG, ISC_LONG(val.toBool() ? 1 : 0));
        break;
      case QMetaType::Int:
      case QMetaType::Short:
      case QMetaType::UShort:
      case QMetaType::Char:
      case QMetaType::SChar:
      case QMetaType::UChar:
        put(v, i, SQL_LONG, ISC_LONG(val.toInt()));
        break;
      case QMetaType::UInt:
      case QMetaType::Long:
      case QMetaType::ULong:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        put(v, i, SQL_INT64, ISC_INT64(val.toLongLong()));
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        put(v, i, SQL_DOUBLE, val.toDouble());
        break;
      case QMetaType::QDate:
        put(v, i, SQL_TYPE_DATE, toIscDate(val.toDate()));
        break;
      case QMetaType::QTime:
        put(v, i, SQL_TYPE_TIME, toIscTime(val.toTime()));
        break;
      case QMetaType::QDateTime: {
        const QDateTime dt = val.toDateTime();
        put(v, i, SQL_TIMESTAMP, ISC_TIMESTAMP{toIscDate(dt.date()), toIscTime(dt.time())});
        break;
      }
      case QMetaType::QByteArray:
        if (described == SQL_BLOB)
          putBlob(v, i, val.toByteArray(), db, tr);
        else
          putText(v, i, val.toByteArray(), 1 /* OCTETS */);
        break;
      default: {
        const QByteArray bytes = val.toString().toUtf8();
        if (described == SQL_BLOB)
          putBlob(v, i, bytes, db, tr);
        else
          putText(v, i, bytes, textParam ? v.sqlsubtype : kCharsetUtf8);
        break;
      }
    }
    v.sqldata = data_[i].data();
  }

  std::vector<QByteArray> data_;
  std::vector<short> nulls_;
};

// A BLOB's bytes (throws db::Error).
QByteArray readBlob(isc_db_handle* db, isc_tr_handle* tr, ISC_QUAD id);
// A column's value after a fetch; text BLOBs are read through tr (throws db::Error).
QVariant readValue(const XSQLVAR& v, isc_db_handle* db, isc_tr_handle* tr);
// Rows a statement of the given type changed, -1 when unknown.
int affectedRows(isc_stmt_handle* h, int type);

}  // namespace db::fb
