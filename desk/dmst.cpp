/*
 * Keeps every database connection of the desk and switches the station connection between the home
 * database and another station's, moving the in-work flags so that a live attachment holds them.
 * DataModuleCreate runs once at start-up: it reads station.ini and station.conf, opens the home
 * database, loads the settings row and configures the fiscal client. LinkRemoteStation opens the
 * home connection before it moves the station connection. UnlinkRemoteStation and
 * ReconnectHomeBase bring the station connection back, and ConnectStationBase records the home
 * attachment and the register flag on the way out. Logs go to one file per desk and day.
 */
#include "desk/dmst.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "base/messages.h"
#include "desk/money_log.h"

namespace desk {

// Only the first constructed instance becomes the global one, and the destructor clears the global
// only when it is that instance.
TDmSt* TDmSt::instance_ = nullptr;

TDmSt::TDmSt() {
  if (!instance_) instance_ = this;
  credentials = db::Credentials::fromEnvironment();
}

TDmSt::~TDmSt() {
  DataModuleDestroy();
  if (instance_ == this) instance_ = nullptr;
}

TDmSt& TDmSt::instance() {
  Q_ASSERT(instance_);
  return *instance_;
}

bool TDmSt::hasInstance() {
  return instance_ != nullptr;
}

void TDmSt::clearLoginState() {
  CurCashier = 0;
  CurCheckOut = 0;
  CashierNomer.clear();
  CashierName.clear();
  CheckOutName.clear();
  DriverArg = 0;
}

void TDmSt::openSettings() {
  // When the settings row cannot be loaded, nothing changes. A null VAL_KOD is set to 1 and
  // written back at once.
  if (!QSetting.load(DbStation)) return;
  if (QSetting.isNull("VAL_KOD")) {
    QSetting.set("VAL_KOD", 1);
    QSetting.post(DbStation);
  }
}

bool TDmSt::LinkedToRemote() const {
  // This is false when StationBasePath is empty or the station connection is closed. Otherwise,
  // any location other than the home path counts as a link.
  return DbStation.isOpen() && !StationBasePath.isEmpty() &&
         DbStation.location() != StationBasePath;
}

bool TDmSt::RegisterInUse() const {
  // While linked, the settings row is the remote station's, so the flag that ConnectStationBase
  // captured before leaving home is used instead.
  return LinkedToRemote() ? homeRegisterInUse_ : QSetting.flag("CHECK_INF");
}

void TDmSt::EndRemoteLink() {
  UnlinkRemoteStation();
}

QString StationKodText(int code) {
  // Example: 42 gives "0000042". Longer numbers are not cut.
  return QString::number(code).rightJustified(7, QLatin1Char('0'));
}

qint64 TDmSt::attachmentOf(db::Database& db) {
  return db.scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
}

void TDmSt::moveInWorkFlags(db::Database& to, qint64 fromAttachment) {
  // An attachment of 0 held no flags, so there is nothing to move.
  if (fromAttachment == 0 || !to.isOpen()) return;
  try {
    // A database made before the holder columns has only the flags, which stay as they are.
    if (to.scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CHECKOUT' "
                  "AND RDB$FIELD_NAME = 'IN_WORK_ATT'")
            .toInt() == 0)
      return;
    db::Database::Transaction t(to);
    // Only rows still marked by fromAttachment move, so flags that another workstation claimed
    // meanwhile are left alone. Both tables change in one transaction.
    for (const char* table : {"CASHIER", "CHECKOUT"})
      to.exec(QStringLiteral("UPDATE %1 SET IN_WORK_ATT = CURRENT_CONNECTION, "
                             "IN_WORK_USER = CURRENT_USER WHERE (IN_WORK = 'T') AND "
                             "(IN_WORK_ATT = ?)")
                  .arg(QLatin1String(table)),
              {fromAttachment});
    t.commit();
  } catch (const db::Error& e) {
    // The desk works on; a second workstation may then claim the flags, which the log says.
    WriteLog(QStringLiteral("Отметки работы кассы не перенесены: ") + e.text(), CurCheckOut);
  }
}

db::Database& TDmSt::HomeBase() {
  // While linked with the home connection closed, this falls back to the station connection.
  return LinkedToRemote() && DbCousin.isOpen() ? DbCousin : DbStation;
}

bool TDmSt::LinkRemoteStation(const QString& location) {
  try {
    // The home connection opens first and takes over the in-work flags, so that they are
    // held by a live attachment all the time the station connection is elsewhere.
    if (!DbCousin.isOpen() || DbCousin.location() != StationBasePath) {
      // No flags are taken when the desk is already linked (the station connection is not at home)
      // or when the station connection is closed. Re-linking to another station keeps the open
      // home connection and skips this block.
      const qint64 from = LinkedToRemote() || !DbStation.isOpen() ? 0 : attachmentOf(DbStation);
      DbCousin.close();
      DbCousin.open(StationBasePath, credentials);
      moveInWorkFlags(DbCousin, from);
    }
    // This throws when the server is not allowed or the database cannot be opened, and the catch
    // below then returns the desk home.
    ConnectStationBase(location.trimmed());
    return true;
  } catch (const db::Error& e) {
    WriteLog(QStringLiteral("Ошибка при подключении к удаленной станции: ") + e.text(),
             CurCheckOut);
    try {
      // A failure here is only logged, which keeps the method from throwing.
      UnlinkRemoteStation();
    } catch (const db::Error& home) {
      WriteLog(QStringLiteral("Нет связи с базой своей станции: ") + home.text(), CurCheckOut);
    }
    base::messages().showMessage(QStringLiteral(" Ошибка при подключении к удаленной станции "));
    return false;
  }
}

void TDmSt::UnlinkRemoteStation() {
  qint64 from = 0;
  // Without a home connection, from stays 0 and moving the flags does nothing, which makes this
  // harmless when the desk is not linked.
  if (DbCousin.isOpen() && DbCousin.location() == StationBasePath) {
    try {
      from = attachmentOf(DbCousin);
    } catch (const db::Error& e) {
      WriteLog(QStringLiteral("Соединение со своей станцией потеряно: ") + e.text(), CurCheckOut);
    }
  }
  // Home first, then the flags move from the home connection to it, then the home
  // connection closes: the flags are never held by an attachment that is gone.
  ReconnectHomeBase();
  moveInWorkFlags(DbStation, from);
  DbCousin.close();
}

std::vector<RemoteStation> TDmSt::RemoteStations() {
  std::vector<RemoteStation> out;
  for (const db::Row& r :
       DbStation.query("SELECT * FROM STATION WHERE (IP IS NOT NULL) AND (IP <> '') ORDER BY NAME"))
    out.push_back({r.toString("KOD").trimmed().toInt(), r.toString("NAME").trimmed(),
                   r.toString("IP").trimmed()});
  return out;
}

TDmSt::StartResult TDmSt::DataModuleCreate(const QString& workDir) {
  auto& msg = base::messages();
  clearLoginState();
  local = LocalConfig::read(workDir);
  // The default path is used until the chosen database has opened, and it is replaced only after
  // that succeeds.
  StationBasePath = local.defaultStationBase;

  const StationIni ini = StationIni::read(workDir);
  if (!ini.found) msg.showMessage(QStringLiteral("Отсутствует файл конфигурации "));
  auto line = [&](int n) { return ini.lines[n - 1].trimmed(); };

  // Line 2 must name the desk; check it before touching the database so that a broken file
  // costs nothing.
  bool deskOk = false;
  const int desk = line(2).toInt(&deskOk);
  if (!deskOk) {
    msg.showMessage(
        QStringLiteral("В строке 2 файла station.ini должен быть номер кассы, а не \"%1\"")
            .arg(line(2)));
    return StartResult::Aborted;
  }

  const QString basePath = line(1).isEmpty() ? local.defaultStationBase : line(1);
  try {
    DbStation.close();
    DbStation.open(basePath, credentials);
  } catch (const db::Error& e) {
    msg.showMessage(QStringLiteral("Нет связи с базой данных %1\n%2").arg(basePath, e.text()));
    return StartResult::Aborted;
  }
  CurCashier = 0;
  StationBasePath = basePath;

  if (!line(4).isEmpty()) {
    DriverName = line(4);
    DriverMode = 0;
  } else {
    DriverName = QStringLiteral("M301Manager");
    DriverMode = 3;
  }

  try {
    openSettings();
    if (!QSetting.loaded()) QSetting.createDefault(DbStation);
    ReportBaseName = QSetting.str("BASE_REPORT");
    ReportBasePath = line(5);

    CurCheckOut = desk;
    // Desk 0 gets no name here, although the CHECK_INF branch below may still look up a row for
    // it.
    if (desk == 0) CheckOutName.clear();

    // With the register in use, the desk must exist in CHECKOUT, or the process must end
    // (Terminate). The desk's name comes from that row.
    if (QSetting.flag("CHECK_INF")) {
      auto row = DbStation.first("SELECT * FROM CHECKOUT WHERE CHECKOUT = ?", {CurCheckOut});
      if (!row) {
        msg.showMessage(QStringLiteral(" Данный кассовый аппарат отсутствует в системе "));
        return StartResult::Terminate;
      }
      CheckOutName = row->toString("NAME");
    }

    DriverArg = line(3).isEmpty() ? 0 : line(3).toInt();
    ReportCode = QSetting.toInt("KOD_REPORT");
    configureFiscal(workDir);

    msg.showMessage(QStringLiteral("Система готова к работе "));

    {
      db::Database::Transaction t(DbStation);
      // Every CRUISE row with a null CUR_DAT gets the fixed date, committed on its own. Rows that
      // already have a date are untouched.
      DbStation.exec("UPDATE CRUISE SET CUR_DAT = ? WHERE CUR_DAT IS NULL", {QDate(2015, 5, 1)});
      t.commit();
    }
    HasTerminal = IsTerminalDesk(QSetting.str("TERMINAL"), CurCheckOut);
  } catch (const db::Error& e) {
    msg.showMessage(e.text());
    return StartResult::Aborted;
  }
  return StartResult::Ready;
}

void TDmSt::configureFiscal(const QString& workDir) {
  Fp.config.folder = QDir(workDir).absolutePath();
  Fp.config.timeoutMs = local.fiscalTimeoutMs;
  if (local.fiscalServicePort > 0) Fp.config.servicePort = local.fiscalServicePort;
  // The environment settings are applied after the working folder, time-out and port have been
  // set.
  Fp.config = Fp.config.withEnvironment();
  Fp.settings =
      fiscal::RegisterSettings::read([this](const QString& c) { return QSetting.value(c); });
  Fp.driver.DriverName = DriverName;
  Fp.driver.DriverMode = DriverMode;
  Fp.driver.DriverArg = DriverArg;
  // The callbacks capture this and read the desk and cashier number when they are called, so later
  // logins are seen.
  Fp.writeLog = [this](const QString& text) { WriteLog(text, CurCheckOut); };
  Fp.cashierNomer = [this] { return CashierNomer; };
}

void TDmSt::DataModuleDestroy() {
  // The destructor also runs this.
  DbStation.close();
  DbCousin.close();
  DBRemote.close();
  DbReport.close();
  DbArc.close();
}

void TDmSt::ReconnectHomeBase() {
  // Nothing happens when the station connection is already at home.
  if (DbStation.isOpen() && DbStation.location() == StationBasePath) return;
  ConnectStationBase(StationBasePath);
  // Flags the station connection held before it left home (no home connection took them
  // over) come back to its new attachment unless another workstation claimed them meanwhile.
  moveInWorkFlags(DbStation, homeAttachment_);
  // This is cleared so that a later return does not move flags from an attachment that no longer
  // exists.
  homeAttachment_ = 0;
}

bool TDmSt::MayConnect(const QString& location) {
  // Each refusal is logged and shown before false is returned.
  if (ServerAllowed(location, StationBasePath, local.allowedHosts)) return true;
  const QString text =
      QStringLiteral(
          "Подключение к серверу %1 запрещено: его нет в allowed_hosts файла station.conf")
          .arg(ServerOf(location));
  WriteLog(text, CurCheckOut);
  base::messages().showMessage(text);
  return false;
}

void TDmSt::ConnectStationBase(const QString& path) {
  // The home database is always allowed: it was named by station.ini at the start.
  if (!MayConnect(path))
    throw db::Error(QStringLiteral("server %1 is not in allowed_hosts").arg(ServerOf(path)));
  // The home row's register flag outlives the link: receipts print on this desk's register.
  if (!LinkedToRemote() && QSetting.loaded()) homeRegisterInUse_ = QSetting.flag("CHECK_INF");
  // The attachment is recorded only when the connection leaves home for another path. A failing
  // query leaves 0, so no flags are moved back later.
  if (DbStation.isOpen() && DbStation.location() == StationBasePath && path != StationBasePath) {
    try {
      homeAttachment_ = attachmentOf(DbStation);
    } catch (const db::Error& e) {
      homeAttachment_ = 0;
      WriteLog(QStringLiteral("Соединение со своей станцией потеряно: ") + e.text(), CurCheckOut);
    }
  }
  DbStation.close();
  // When the open fails, the station connection is left closed and the error reaches the caller.
  DbStation.open(path, credentials);
  // The settings row is reloaded from the newly opened database.
  openSettings();
}

bool TDmSt::ConnectRemoteBase(const QString& path) {
  // An open connection to the same path is reused. Otherwise the old connection closes first, so a
  // failed open leaves it closed and returns false.
  if (DBRemote.isOpen() && DBRemote.location() == path) return true;
  if (!MayConnect(path)) return false;
  try {
    DBRemote.close();
    DBRemote.open(path, credentials);
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

bool TDmSt::ConnectCousinBase(const QString& path) {
  // This follows the same reuse, check and failure rules as ConnectRemoteBase.
  if (DbCousin.isOpen() && DbCousin.location() == path) return true;
  if (!MayConnect(path)) return false;
  try {
    DbCousin.close();
    DbCousin.open(path, credentials);
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

bool TDmSt::OpenReportBase() {
  // An open report connection is returned as it is, whatever its path.
  if (DbReport.isOpen()) return true;
  const QString path =
      !ReportBasePath.isEmpty() ? ReportBasePath : QSetting.str("BASE_REPORT").trimmed();
  if (path.isEmpty()) return false;
  if (!MayConnect(path)) return false;
  try {
    DbReport.open(path, credentials);
    return true;
  } catch (const db::Error&) {
    return false;
  }
}

void TDmSt::CloseReportBase() {
  DbReport.close();
}

QString TDmSt::logFileName(int desk, const QDate& day) const {
  // Example: desk 3 gives "St_3_<day as ddMMyyyy>.log" in the log folder.
  return QDir(local.logDir)
      .filePath(QStringLiteral("St_%1_%2.log").arg(desk).arg(day.toString("ddMMyyyy")));
}

namespace {

bool syncDirectory(const QString& dir) {
  // A new file's name lives in its directory, so the directory itself is opened and fsynced. This
  // returns false when the directory cannot be opened.
  const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

void TDmSt::WriteLog(const QString& text, int desk) {
  const QDateTime now = QDateTime::currentDateTime();
  QDir().mkpath(local.logDir);
  QFile f(logFileName(desk, now.date()));
  // A failed open or write is dropped silently, and line breaks in the text are kept.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
  f.write(formatLogLine(now, text));
}

bool TDmSt::WriteMoneyLog(const QString& text, int desk) {
  QString one = text;
  // Each line-terminator character becomes a blank so that one operation stays on one line; for
  // example, "sum\r\n5" becomes "sum  5".
  for (const QChar c : {QChar('\r'), QChar('\n'), QChar(0x2028), QChar(0x2029), QChar(0x85),
                        QChar('\v'), QChar('\f')})
    one.replace(c, QLatin1Char(' '));
  const QDateTime now = QDateTime::currentDateTime();
  if (!QDir().mkpath(local.logDir)) return false;
  const QString name = logFileName(desk, now.date());
  // This is checked before opening, because opening in append mode creates the file.
  const bool created = !QFileInfo::exists(name);
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray line = formatLogLine(now, one);
  // A short write, a failed flush or a failed fsync each returns false.
  if (f.write(line) != line.size() || !f.flush()) return false;
  if (::fsync(f.handle()) != 0) return false;
  // A new day's file must survive a power cut too: its directory entry is synced as well.
  return !created || syncDirectory(QFileInfo(name).absolutePath());
}

void TDmSt::SetTriggerActive(const QString& trigger, bool active) {
  // This acts on the station connection's session.
  SetTriggerActive(DbStation, trigger, active);
}

void TDmSt::SetTriggerActive(db::Database& db, const QString& trigger, bool active) {
  // The session variable "<TRIGGER>_OFF" is set to "1" to disable the trigger and to null to
  // enable it; for example, "cash_in" becomes "CASH_IN_OFF". USER_SESSION keeps the variable to
  // this attachment.
  db.scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', ?, ?) FROM RDB$DATABASE",
            {trigger.trimmed().toUpper() + "_OFF",
             active ? db::nullString() : QVariant(QStringLiteral("1"))});
}

double TDmSt::CheckboxRest() const {
  // A null, zero or negative value gives 0.
  if (QSetting.isNull("REST_CHECKBOX")) return 0;
  const double v = QSetting.toDouble("REST_CHECKBOX");
  return v > 0 ? v : 0;
}

QVariant TDmSt::lookup(const QString& sql, const QVariant& key) {
  // This returns the first column of the first row on the station connection, even while the desk
  // is linked.
  return DbStation.scalar(sql, {key});
}

void TDmSt::GetCashierInfo(int cashier, QString& nomer, QString& name) {
  auto row = DbStation.first("SELECT NOMER,NAME FROM CASHIER WHERE CASHIER = ?", {cashier});
  nomer = row ? row->toString("NOMER") : QString();
  name = row ? row->toString("NAME") : QString();
}

QString TDmSt::GetCheckOutName(int desk) {
  return lookup("SELECT NAME FROM CHECKOUT WHERE CHECKOUT = ?", desk).toString();
}
QString TDmSt::GetServiceName(int service) {
  return lookup("SELECT NAME FROM SERVICE WHERE SERVICE = ?", service).toString();
}
int TDmSt::GetServiceByReportCode(int code) {
  return lookup("SELECT SERVICE FROM SERVICE WHERE KOD_REP = ?", code).toInt();
}
QString TDmSt::GetBusNumber(int bus) {
  return lookup("SELECT NOMER FROM BUS WHERE BUS = ?", bus).toString();
}
int TDmSt::GetModelSeats(int model) {
  return lookup("SELECT SEAT FROM MARK_BUS WHERE MARK_BUS = ?", model).toInt();
}
void TDmSt::GetModelInfo(int model, int& seats, QString& name) {
  auto row = DbStation.first("SELECT NAME,SEAT FROM MARK_BUS WHERE MARK_BUS = ?", {model});
  seats = row ? row->toInt("SEAT") : 0;
  name = row ? row->toString("NAME") : QString();
}
int TDmSt::GetCruiseOfWork(int cruiseWork) {
  return lookup("SELECT CRUISE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", cruiseWork).toInt();
}
int TDmSt::GetCruiseCarrier(int cruise) {
  return lookup("SELECT CARRIER FROM CRUISE WHERE CRUISE = ?", cruise).toInt();
}
int TDmSt::GetCruiseRoute(int cruise) {
  return lookup("SELECT ROUTE FROM CRUISE WHERE CRUISE = ?", cruise).toInt();
}
int TDmSt::GetCruiseByNomer(const QString& nomer) {
  return lookup("SELECT CRUISE FROM CRUISE WHERE NOMER = ?", nomer).toInt();
}
QString TDmSt::GetCruiseNomer(int cruise) {
  return lookup("SELECT NOMER FROM CRUISE WHERE CRUISE = ?", cruise).toString();
}
int TDmSt::GetStayStation(int stay) {
  return lookup("SELECT STATION FROM STAY WHERE STAY = ?", stay).toInt();
}
QString TDmSt::GetStationName(int station) {
  return lookup("SELECT NAME FROM STATION WHERE STATION = ?", station).toString();
}
QString TDmSt::GetStationNameByKod(int number) {
  // The number is prefixed with a single "0", so 42 looks up KOD "042".
  return lookup("SELECT NAME FROM STATION WHERE KOD = ?", "0" + QString::number(number)).toString();
}
QString TDmSt::GetCarrierName(int carrier) {
  return lookup("SELECT NAME FROM CARRIER WHERE CARRIER = ?", carrier).toString();
}
QString TDmSt::GetCarrierNameByReportCode(int code) {
  return lookup("SELECT NAME FROM CARRIER WHERE KOD_REP = ?", code).toString();
}
QString TDmSt::GetCarrierKod(int carrier) {
  return lookup("SELECT KOD FROM CARRIER WHERE CARRIER = ?", carrier).toString();
}
QString TDmSt::GetStationKod(int station) {
  // KOD is trimmed here and the key in GetStationIp, so padded values still match.
  return lookup("SELECT KOD FROM STATION WHERE STATION = ?", station).toString().trimmed();
}
QString TDmSt::GetStationIp(const QString& kod) {
  return lookup("SELECT IP FROM STATION WHERE KOD = ?", kod.trimmed()).toString().trimmed();
}
int TDmSt::GetHomeStationByKod(const QString& kod) {
  // While linked, these query the home connection, translating a linked station's network codes
  // into home keys.
  return HomeBase().scalar("SELECT STATION FROM STATION WHERE KOD = ?", {kod.trimmed()}).toInt();
}
int TDmSt::GetHomeServiceByReportCode(int code) {
  return HomeBase().scalar("SELECT SERVICE FROM SERVICE WHERE KOD_REP = ?", {code}).toInt();
}

}  // namespace desk
