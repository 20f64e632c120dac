#pragma once
// The data module: the only owner of database connections, the settings row, the login
// state and the small lookups. One instance lives for the whole run; windows reach it
// through TDmSt::instance().

#include <QString>
#include <memory>
#include <vector>

#include "db/database.h"
#include "desk/config.h"
#include "desk/settings.h"
#include "fiscal/client.h"

namespace desk {

// A station of the network whose database can be linked: STATION.KOD as its integer code, the
// name and the location (STATION.IP) as the database client takes it.
struct RemoteStation {
  int code = 0;  // 0: none chosen
  QString name;
  QString location;
};

// A network code written back as a STATION.KOD: seven digits with leading zeros.
QString StationKodText(int code);

class TDmSt {
 public:
  enum class StartResult {
    Ready,      // "Система готова к работе "
    Aborted,    // a connection or station.ini error was shown; the remaining steps did not run
    Terminate,  // the desk is unknown while the register is in use: the process must end now
  };

  TDmSt();
  ~TDmSt();
  TDmSt(const TDmSt&) = delete;
  TDmSt& operator=(const TDmSt&) = delete;

  static TDmSt& instance();
  static bool hasInstance();

  // Start-up in the given working folder (station.ini, station.conf, logs).
  StartResult DataModuleCreate(const QString& workDir = QStringLiteral("."));
  void DataModuleDestroy();

  // Connections.
  db::Database DbStation{"station"};
  db::Database DbCousin{"cousin"};
  db::Database DBRemote{"remote"};
  db::Database DbReport{"report"};
  db::Database DbArc{"archive"};
  db::Credentials credentials;

  Settings QSetting;

  // The fiscal register client; configured at start-up from the working folder, station.ini
  // and the settings row.
  fiscal::FiscalClient Fp;

  // Login state.
  int CurCashier = 0;
  int CurCheckOut = 0;
  QString CashierNomer, CashierName, CheckOutName;
  int DriverArg = 0;
  QString StationBasePath, ReportBasePath, ReportBaseName;
  int ReportCode = 0;
  QString DriverName;
  int DriverMode = 0;
  bool HasTerminal = false;
  LocalConfig local;

  // Switching the station connection. A server other than the home database's gets the
  // desk's credentials only when station.conf lists it ([security] allowed_hosts); a refusal
  // names the server to the cashier and in the daily log.
  bool MayConnect(const QString& location);
  void ReconnectHomeBase();                      // throws db::Error
  void ConnectStationBase(const QString& path);  // throws db::Error
  bool ConnectRemoteBase(const QString& path);   // never throws
  bool OpenReportBase();                         // never throws
  void CloseReportBase();
  // The home database on the second connection while the station connection points at a
  // remote station.
  bool ConnectCousinBase(const QString& path);
  // Ends a link to another station: the station connection goes back home and the second
  // connection closes. Harmless when no link is open. Throws db::Error when home cannot be
  // reached.
  void EndRemoteLink();

  // Links the workstation to another station's database: the home database stays open on the
  // home connection (DbCousin) and the station connection points at `location`. Any failure
  // (a server not allowed, a database that cannot be opened) leaves the workstation on its
  // home database with the home connection closed, shows " Ошибка при подключении к удаленной
  // станции " and returns false; the caller's code of the linked station is then 0. Never
  // throws.
  bool LinkRemoteStation(const QString& location);
  // Ends the link (the caller's code becomes 0). Harmless when not linked. Throws db::Error
  // when the home database cannot be reached.
  void UnlinkRemoteStation();
  // The stations of the station connection's directory that can be linked (a non-empty IP),
  // as the chooser "Удаленные автостанции" lists them. Throws db::Error.
  std::vector<RemoteStation> RemoteStations();
  // True while the station connection points at another station's database.
  bool LinkedToRemote() const;
  // Whether this desk registers its money on the fiscal register: the home settings row's
  // CHECK_INF, also while the station connection points at another station (receipts always
  // print on this desk's register).
  bool RegisterInUse() const;

  // Appends a line to the desk's daily log; a log that cannot be written never stops a sale.
  void WriteLog(const QString& text, int desk);
  // A money operation's line: its line breaks become blanks, and it is flushed and synced to
  // the disk before this returns true. False when it could not be written whole; the
  // operation then prints nothing (a receipt without its line cannot be settled after a
  // crash).
  bool WriteMoneyLog(const QString& text, int desk);
  QString logFileName(int desk, const QDate& day) const;

  // Disables or enables a trigger for this connection only, without schema rights: the
  // trigger checks the session variable "<name>_OFF".
  void SetTriggerActive(const QString& trigger, bool active);
  static void SetTriggerActive(db::Database& db, const QString& trigger, bool active);

  double CheckboxRest() const;

  // Lookups: the named column of the first row, empty or 0 when there is none.
  void GetCashierInfo(int cashier, QString& nomer, QString& name);
  QString GetCheckOutName(int desk);
  QString GetServiceName(int service);
  int GetServiceByReportCode(int code);
  QString GetBusNumber(int bus);
  int GetModelSeats(int model);
  void GetModelInfo(int model, int& seats, QString& name);
  int GetCruiseOfWork(int cruiseWork);
  int GetCruiseCarrier(int cruise);
  int GetCruiseRoute(int cruise);
  int GetCruiseByNomer(const QString& nomer);
  QString GetCruiseNomer(int cruise);
  int GetStayStation(int stay);
  QString GetStationName(int station);
  QString GetStationNameByKod(int number);
  QString GetCarrierName(int carrier);
  QString GetCarrierNameByReportCode(int code);
  QString GetCarrierKod(int carrier);
  // The link's lookups: on the station connection a station's KOD by its key and a
  // location by its KOD; on the home connection (while linked) the home key of a station
  // and of a service by their network codes.
  QString GetStationKod(int station);
  QString GetStationIp(const QString& kod);
  int GetHomeStationByKod(const QString& kod);
  int GetHomeServiceByReportCode(int code);
  // The home database: the station connection when not linked, else the home connection.
  db::Database& HomeBase();

  // Clears what the login window's close handler clears.
  void clearLoginState();

 private:
  void openSettings();
  bool homeRegisterInUse_ = false;
  void configureFiscal(const QString& workDir);
  // The in-work flags (CASHIER/CHECKOUT.IN_WORK) of this workstation name the attachment that
  // holds them; when the home database is reached through another attachment they are moved
  // to it, so that a second workstation never finds them held by an attachment that is gone.
  void moveInWorkFlags(db::Database& to, qint64 fromAttachment);
  static qint64 attachmentOf(db::Database& db);
  qint64 homeAttachment_ = 0;  // the station connection's attachment while it was at home
  QVariant lookup(const QString& sql, const QVariant& key);
  static TDmSt* instance_;
};

// Shorthand used by windows.
inline TDmSt& dm() {
  return TDmSt::instance();
}

}  // namespace desk
