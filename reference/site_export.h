#pragma once
// The station list sent to the web site's database: a MySQL-compatible server reached with
// MariaDB Connector/C. The site's table STATION (STATION, NAME) receives every station it does
// not hold yet; the site reads text in cp1251, so the connection speaks cp1251 and names
// travel as cp1251 bytes. Every value is bound (prepared statements). The password comes from
// the settings and goes only to the server: it is never logged or put into an error text.

#include <QString>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "db/database.h"

namespace reference {

// Where and as whom the export logs in. host: a name or address, optionally ":port"
// (3306 when absent); socket: a local socket instead of TCP (tests).
struct SiteLogin {
  QString host;
  QString database;
  QString user;
  QString password;
  QString socket;
  // The login of the settings row: IHOST, IBASE, IUSER, IPASSWORD.
  static SiteLogin fromSettings(const QString& host, const QString& database, const QString& user,
                                const QString& password);
};

// A failure of the site's server, with its text (never the password).
class SiteError : public std::runtime_error {
 public:
  explicit SiteError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// One connection to the site's database. Texts go and come back in the connection's
// character set ("cp1251" for the export; an administrator's session may use "utf8mb4").
class SiteDb {
 public:
  SiteDb();
  ~SiteDb();
  SiteDb(const SiteDb&) = delete;
  SiteDb& operator=(const SiteDb&) = delete;

  // Throws SiteError.
  void open(const SiteLogin& login, const QString& charset = QStringLiteral("cp1251"));
  void close();
  bool isOpen() const;

  // A prepared statement with the values bound (int, qlonglong or QString; a null QVariant
  // binds NULL); returns the rows affected. Throws SiteError.
  qlonglong exec(const QString& sql, const db::Params& params = {});
  // The rows of a prepared query, every column as text. Throws SiteError.
  std::vector<QStringList> query(const QString& sql, const db::Params& params = {});
  // A statement that cannot be prepared (DDL of an administrator's session). No values.
  void execDirect(const QString& sql);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

struct SiteExportResult {
  int sent = 0;     // stations inserted
  int present = 0;  // stations the site already held
};

// Sends the stations of the station database that the site lacks. A failed existence check
// counts as "not present" (the insert then tells); a failed insert stops the export with
// SiteError, whose text says how many were sent before. Throws SiteError and db::Error.
SiteExportResult exportStationsToSite(db::Database& station, SiteDb& site);

}  // namespace reference
