/*
 * Copies the station list to the web site's MySQL-compatible database through the client C API.
 * SiteDb owns one MYSQL handle held in Impl. Impl::prepare encodes the SQL, binds each value,
 * executes the statement and hands it back to exec or query, which read the result and close it.
 * The cp1251 flag chosen in open decides how texts are encoded on the way out and decoded on the
 * way back. exportStationsToSite walks the local STATION table and, for each station, runs one
 * existence query and at most one insert on the open SiteDb.
 */
#include "reference/site_export.h"

#include <mysql.h>

#include <QByteArray>
#include <QDebug>
#include <algorithm>
#include <cstring>

#include "base/cp1251.h"

namespace reference {

namespace {

// Used when the host text has no valid ":port" suffix.
constexpr unsigned kDefaultPort = 3306;
// Longer site values are cut: the station list's columns hold at most 100 characters.
constexpr unsigned long kColumnBytes = 1024;

}  // namespace

SiteLogin SiteLogin::fromSettings(const QString& host, const QString& database, const QString& user,
                                  const QString& password) {
  return {host.trimmed(), database.trimmed(), user.trimmed(), password, {}};
}

struct SiteDb::Impl {
  MYSQL* mysql = nullptr;
  bool cp1251 = true;

  // Both directions follow the charset chosen in open, so the bytes sent match what the server was
  // told to expect.
  QByteArray encode(const QString& s) const { return cp1251 ? base::toCp1251(s) : s.toUtf8(); }
  QString decode(const QByteArray& b) const {
    return cp1251 ? base::fromCp1251(b) : QString::fromUtf8(b);
  }
  QString error() const { return QString::fromUtf8(mysql_error(mysql)); }
  static QString stmtError(MYSQL_STMT* st) { return QString::fromUtf8(mysql_stmt_error(st)); }

  // A prepared statement with its values bound; the caller closes it.
  MYSQL_STMT* prepare(const QString& sql, const db::Params& params, std::vector<QByteArray>& texts,
                      std::vector<long long>& numbers) {
    if (!mysql) throw SiteError(QStringLiteral("the site's database is not open"));
    MYSQL_STMT* st = mysql_stmt_init(mysql);
    if (!st) throw SiteError(error());
    const QByteArray text = encode(sql);
    if (mysql_stmt_prepare(st, text.constData(), text.size()) != 0) {
      const QString e = stmtError(st);
      mysql_stmt_close(st);
      throw SiteError(e);
    }
    // Parameters are bound by type: a null QVariant binds as NULL, a QString as encoded text, and
    // any other value as a 64-bit integer through toLongLong.
    std::vector<MYSQL_BIND> bind(params.size());
    texts.resize(params.size());
    numbers.resize(params.size());
    std::vector<my_bool> nulls(params.size(), 1);
    for (qsizetype i = 0; i < params.size(); ++i) {
      MYSQL_BIND& b = bind[i];
      std::memset(&b, 0, sizeof b);
      const QVariant& v = params[i];
      if (v.isNull()) {
        b.buffer_type = MYSQL_TYPE_NULL;
        b.is_null = &nulls[i];
      } else if (v.typeId() == QMetaType::QString) {
        texts[i] = encode(v.toString());
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = texts[i].data();
        b.buffer_length = static_cast<unsigned long>(texts[i].size());
      } else {
        numbers[i] = v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &numbers[i];
      }
    }
    // Binding is skipped for a statement without parameters. Each failure closes the statement
    // before throwing, so no handle outlives an error.
    if (!bind.empty() && mysql_stmt_bind_param(st, bind.data()) != 0) {
      const QString e = stmtError(st);
      mysql_stmt_close(st);
      throw SiteError(e);
    }
    if (mysql_stmt_execute(st) != 0) {
      const QString e = stmtError(st);
      mysql_stmt_close(st);
      throw SiteError(e);
    }
    return st;
  }
};

SiteDb::SiteDb() : d_(std::make_unique<Impl>()) {}

SiteDb::~SiteDb() {
  close();
}

void SiteDb::open(const SiteLogin& login, const QString& charset) {
  // Closing first lets open be called again on the same object; any earlier connection is dropped.
  close();
  d_->mysql = mysql_init(nullptr);
  if (!d_->mysql) throw SiteError(QStringLiteral("out of memory"));
  // The comparison ignores case, so "CP1251" also selects cp1251 encoding; any other charset means
  // UTF-8 on the client side.
  d_->cp1251 = charset.compare(QStringLiteral("cp1251"), Qt::CaseInsensitive) == 0;
  const QByteArray cs = charset.toLatin1();
  mysql_options(d_->mysql, MYSQL_SET_CHARSET_NAME, cs.constData());
  QString host = login.host;
  unsigned port = kDefaultPort;
  // The last colon splits off a port, so "srv:3307" connects to host "srv" on port 3307. If the
  // part after the colon is not a number, the host is left whole and port 3306 is used. A colon at
  // position 0 is not treated as a port separator.
  if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon > 0) {
    bool ok = false;
    const unsigned p = host.mid(colon + 1).toUInt(&ok);
    if (ok) {
      port = p;
      host = host.left(colon);
    }
  }
  // Without a socket, TCP is forced, so a host such as localhost does not fall back to the
  // client's default local socket.
  if (login.socket.isEmpty()) {
    const unsigned tcp = MYSQL_PROTOCOL_TCP;
    mysql_options(d_->mysql, MYSQL_OPT_PROTOCOL, &tcp);
  }
  const QByteArray h = host.toUtf8(), u = login.user.toUtf8(), p = login.password.toUtf8(),
                   b = login.database.toUtf8(), s = login.socket.toUtf8();
  if (!mysql_real_connect(d_->mysql, h.isEmpty() ? nullptr : h.constData(), u.constData(),
                          p.isEmpty() ? nullptr : p.constData(),
                          b.isEmpty() ? nullptr : b.constData(), port,
                          s.isEmpty() ? nullptr : s.constData(), 0)) {
    // The server's text names the user and the host, never the password.
    const QString e = d_->error();
    // The error text is read before close, because close frees the handle that mysql_error reads
    // from.
    close();
    throw SiteError(e);
  }
}

void SiteDb::close() {
  if (d_->mysql) mysql_close(d_->mysql);
  d_->mysql = nullptr;
}

bool SiteDb::isOpen() const {
  return d_->mysql != nullptr;
}

qlonglong SiteDb::exec(const QString& sql, const db::Params& params) {
  std::vector<QByteArray> texts;
  std::vector<long long> numbers;
  MYSQL_STMT* st = d_->prepare(sql, params, texts, numbers);
  // Read before the statement is closed, because the count belongs to the statement handle.
  const qlonglong n = static_cast<qlonglong>(mysql_stmt_affected_rows(st));
  mysql_stmt_close(st);
  return n;
}

std::vector<QStringList> SiteDb::query(const QString& sql, const db::Params& params) {
  std::vector<QByteArray> texts;
  std::vector<long long> numbers;
  MYSQL_STMT* st = d_->prepare(sql, params, texts, numbers);
  std::vector<QStringList> rows;
  const unsigned columns = mysql_stmt_field_count(st);
  // Every column is fetched as text into a fixed buffer of kColumnBytes.
  std::vector<QByteArray> buffers(columns, QByteArray(kColumnBytes, '\0'));
  std::vector<unsigned long> lengths(columns, 0);
  std::vector<my_bool> nulls(columns, 0);
  std::vector<MYSQL_BIND> bind(columns);
  for (unsigned i = 0; i < columns; ++i) {
    std::memset(&bind[i], 0, sizeof(MYSQL_BIND));
    bind[i].buffer_type = MYSQL_TYPE_STRING;
    bind[i].buffer = buffers[i].data();
    bind[i].buffer_length = kColumnBytes;
    bind[i].length = &lengths[i];
    bind[i].is_null = &nulls[i];
  }
  auto fail = [&] {
    const QString e = Impl::stmtError(st);
    mysql_stmt_close(st);
    throw SiteError(e);
  };
  // A statement with no result columns, such as an update, returns no rows and skips fetching.
  if (columns > 0) {
    if (mysql_stmt_bind_result(st, bind.data()) != 0) fail();
    if (mysql_stmt_store_result(st) != 0) fail();
    for (;;) {
      const int r = mysql_stmt_fetch(st);
      if (r == MYSQL_NO_DATA) break;
      // A fetch result of 1 is an error; MYSQL_DATA_TRUNCATED is not caught here, so a too-long
      // value still yields a row.
      if (r == 1) fail();
      QStringList row;
      for (unsigned i = 0; i < columns; ++i)
        row << (nulls[i] ? QString()
                         : d_->decode(buffers[i].left(
                               static_cast<qsizetype>(std::min(lengths[i], kColumnBytes)))));
      rows.push_back(row);
    }
  }
  mysql_stmt_close(st);
  return rows;
}

void SiteDb::execDirect(const QString& sql) {
  if (!d_->mysql) throw SiteError(QStringLiteral("the site's database is not open"));
  const QByteArray text = d_->encode(sql);
  if (mysql_real_query(d_->mysql, text.constData(), text.size()) != 0) throw SiteError(d_->error());
  // Any result set is fetched and freed so the connection is ready for the next command.
  if (MYSQL_RES* res = mysql_store_result(d_->mysql)) mysql_free_result(res);
}

SiteExportResult exportStationsToSite(db::Database& station, SiteDb& site) {
  SiteExportResult result;
  for (const db::Row& r : station.query(QStringLiteral("SELECT STATION, NAME FROM STATION"))) {
    const int key = r.toInt("STATION");
    bool present = false;
    try {
      // One query per station; a non-empty result means the site already holds that key.
      present = !site.query(QStringLiteral("SELECT STATION FROM STATION WHERE STATION = ?"), {key})
                     .empty();
    } catch (const SiteError& e) {
      // Counted as absent: the insert that follows reports a real fault.
      qWarning().noquote() << "site: the check of station" << key << "failed:" << e.text();
    }
    if (present) {
      ++result.present;
      continue;
    }
    try {
      site.exec(QStringLiteral("INSERT INTO STATION (STATION, NAME) VALUES (?, ?)"),
                {key, r.toString("NAME").trimmed()});
    } catch (const SiteError& e) {
      // The count of stations sent before the failure is added to the server's text; stations
      // counted as present are not included.
      throw SiteError(QStringLiteral("%1 (отправлено %2)").arg(e.text()).arg(result.sent));
    }
    ++result.sent;
  }
  return result;
}

}  // namespace reference
