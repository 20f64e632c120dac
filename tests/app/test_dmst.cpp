/*
 * Tests the desk data module's start and its lookups against a database made for the test. Each
 * fixture test seeds rows through a second connection, seed, writes a station.ini into a new
 * working folder and runs DataModuleCreate. It then checks the settings row, the module's fields,
 * the messages collected by ScriptedMessages, and the files or rows the start left. The free
 * helpers for terminal desk lists, allowed servers and name search are checked on their own with
 * case tables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "desk/dmst.h"
#include "desk/named_rows.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

using desk::TDmSt;

namespace {

// A working folder with station.ini (lines joined with CRLF as Windows editors write them).
QString workFolder(const QStringList& iniLines, bool withIni = true) {
  // The counter gives every call its own folder, so one start never reads another's ini or conf.
  static int n = 0;
  const QString dir = testsupport::tempDir() + QStringLiteral("/work%1").arg(n++);
  QDir().mkpath(dir);
  if (withIni) {
    QFile f(dir + "/station.ini");
    f.open(QIODevice::WriteOnly);
    // Line order matters: the tests use the first line for the database path and the second for
    // the desk number. The third and fourth give the driver argument and name, and the fifth the
    // report database.
    f.write(iniLines.join("\r\n").toUtf8());
  }
  return dir;
}

class DmStTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbPath = testsupport::freshDatabase();
    seed.open(dbPath, testsupport::testCredentials());
  }
  TDmSt::StartResult start(const QStringList& ini) {
    dm.credentials = testsupport::testCredentials();
    return dm.DataModuleCreate(workFolder(ini));
  }
  // The row with KOL_CHAR 6 and VAL_KOD 1 is inserted only when the table is empty. The
  // assignments are then applied as raw SQL, so one call may set several columns.
  void setting(const QString& assignments) {
    if (!seed.first("SELECT 1 FROM SETTING"))
      seed.exec("INSERT INTO SETTING (KOL_CHAR, VAL_KOD) VALUES (6, 1)");
    seed.exec("UPDATE SETTING SET " + assignments);
  }

  testsupport::ScriptedMessages msgs;
  QString dbPath;
  db::Database seed{"seed"};
  TDmSt dm;
};

}  // namespace

// With no settings row, the start inserts one row of defaults. With only two ini lines, the driver
// falls back to the name and mode checked here, and the only message is the ready one.
TEST_F(DmStTest, EmptySettingTableGetsOneRowWithDefaults) {
  ASSERT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  EXPECT_EQ(seed.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 1);
  auto r = seed.first("SELECT * FROM SETTING");
  EXPECT_EQ(r->toInt("SETTING"), 1);
  EXPECT_EQ(r->toInt("KOL_CHAR"), 6);
  EXPECT_EQ(r->toString("CHECK_INF"), "F");
  EXPECT_EQ(r->toInt("DAY_ROLL"), 15);
  EXPECT_EQ(r->toInt("DISTANCE_SEAT"), 300);
  for (const char* c : {"ST_TAKE", "KOMISSION", "BAGGAGE", "DOP_ST_TAKE", "ST_TAKE_M"})
    EXPECT_DOUBLE_EQ(r->toDouble(c), 10.0) << c;
  EXPECT_EQ(r->toInt("VAL_KOD"), 1);
  EXPECT_TRUE(r->isNull("KOL_BAGGAGE"));
  EXPECT_EQ(dm.CurCheckOut, 0);
  EXPECT_EQ(dm.DriverName, "M301Manager");
  EXPECT_EQ(dm.DriverMode, 3);
  EXPECT_EQ(msgs.shown, QStringList{"Система готова к работе "});
  EXPECT_EQ(dm.QSetting.InfBg, " % ");
  EXPECT_EQ(dm.QSetting.InfCalcTarif, "Без учета даты");
}

// Only the NULL VAL_KOD is set to 1; the other columns keep what the test wrote, and ST_TAKE stays
// NULL, so defaults go only into an empty table. The derived texts follow this row: BAGGAGE_FIX
// 'T' gives руб, and CALC_TARIF 1 gives the dated wording.
TEST_F(DmStTest, NullValKodIsMendedAndNothingElseChanges) {
  setting("VAL_KOD = NULL, KOL_CHAR = 4, DAY_ROLL = 20, BAGGAGE_FIX = 'T', CALC_TARIF = 1");
  ASSERT_EQ(start({dbPath, "0", "7", "OtherDriver"}), TDmSt::StartResult::Ready);
  auto r = seed.first("SELECT * FROM SETTING");
  EXPECT_EQ(r->toInt("VAL_KOD"), 1);
  EXPECT_EQ(r->toInt("KOL_CHAR"), 4);
  EXPECT_EQ(r->toInt("DAY_ROLL"), 20);
  EXPECT_TRUE(r->isNull("ST_TAKE"));
  EXPECT_EQ(dm.DriverArg, 7);
  EXPECT_EQ(dm.DriverName, "OtherDriver");
  EXPECT_EQ(dm.DriverMode, 0);
  EXPECT_EQ(dm.QSetting.InfBg, "руб");
  EXPECT_EQ(dm.QSetting.InfCalcTarif, "С учетом даты");
}

// With the register in use, desk 0 has no CHECKOUT row and the start ends with Terminate. Desk " 2
// " is trimmed to 2 and its name is read.
TEST_F(DmStTest, DeskCheckWhenTheRegisterIsInUse) {
  setting("CHECK_INF = 'T'");
  seed.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME) VALUES (2, ?)", {QStringLiteral("Каса 2")});
  EXPECT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Terminate);
  EXPECT_TRUE(msgs.contains(" Данный кассовый аппарат отсутствует в системе "));

  TDmSt other;
  other.credentials = testsupport::testCredentials();
  ASSERT_EQ(other.DataModuleCreate(workFolder({dbPath, " 2 "})), TDmSt::StartResult::Ready);
  EXPECT_EQ(other.CurCheckOut, 2);
  EXPECT_EQ(other.CheckOutName, QStringLiteral("Каса 2"));
}

// In debug mode desk 0 needs no CHECKOUT row, and no name is read.
TEST_F(DmStTest, DeskZeroWithoutRegisterStartsNormally) {
  setting("CHECK_INF = 'F'");
  EXPECT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  EXPECT_TRUE(dm.CheckOutName.isEmpty());
}

TEST_F(DmStTest, CurDatUpdateLeavesSetDatesAlone) {
  seed.exec("INSERT INTO CRUISE (CRUISE, NOMER, CUR_DAT) VALUES (1, '101', ?)",
            {QDate(2020, 3, 4)});
  seed.exec("INSERT INTO CRUISE (CRUISE, NOMER) VALUES (2, '102')");
  // Set to NULL by a separate update, so the row is NULL whatever the insert left in CUR_DAT.
  seed.exec("UPDATE CRUISE SET CUR_DAT = NULL WHERE CRUISE = 2");
  ASSERT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  // Only the NULL date is filled; the one already set stays.
  EXPECT_EQ(seed.scalar("SELECT CUR_DAT FROM CRUISE WHERE CRUISE = 1").toDate(), QDate(2020, 3, 4));
  EXPECT_EQ(seed.scalar("SELECT CUR_DAT FROM CRUISE WHERE CRUISE = 2").toDate(), QDate(2015, 5, 1));
}

TEST_F(DmStTest, LookupsKeepApostrophes) {
  seed.exec("INSERT INTO STATION (STATION, NAME, KOD) VALUES (5, ?, '0123')",
            {QStringLiteral("Кам'янець-Подільський")});
  seed.exec("INSERT INTO CRUISE (CRUISE, NOMER) VALUES (9, ?)", {QStringLiteral("7'A")});
  ASSERT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  EXPECT_EQ(dm.GetStationName(5), QStringLiteral("Кам'янець-Подільський"));
  // KOD is stored as '0123' and is still found by the number 123.
  EXPECT_EQ(dm.GetStationNameByKod(123), QStringLiteral("Кам'янець-Подільський"));
  EXPECT_EQ(dm.GetCruiseByNomer(QStringLiteral("7'A")), 9);
  // Quotes go through as text: a string built like a condition matches no cruise and gives 0.
  EXPECT_EQ(dm.GetCruiseByNomer(QStringLiteral("' OR 1=1 --")), 0);
  // An unknown station gives an empty string rather than an error.
  EXPECT_EQ(dm.GetStationName(999), QString());
}

// The choosers' search by name: a name's beginning or, as a fragment, any part of it, case
// aside, in the order of the names; a typed quote is text.
TEST_F(DmStTest, RowsFoundByNameInEachDirectory) {
  seed.exec("INSERT INTO STATION (STATION, NAME) VALUES (1, ?)", {QStringLiteral("Житомир")});
  seed.exec("INSERT INTO STATION (STATION, NAME) VALUES (2, ?)",
            {QStringLiteral("Кам'янець-Подільський")});
  seed.exec("INSERT INTO CARRIER (CARRIER, NAME) VALUES (3, ?)", {QStringLiteral("ПП Поділля")});
  seed.exec("INSERT INTO CARRIER (CARRIER, NAME) VALUES (4, ?)", {QStringLiteral("ТОВ Житомир")});
  seed.exec("INSERT INTO ROUTE (ROUTE, NAME) VALUES (5, ?)", {QStringLiteral("Житомир - Київ")});
  seed.exec("INSERT INTO MARK_BUS (MARK_BUS, NAME) VALUES (6, 'Setra S415')");
  using desk::NamedDirectory;
  struct Case {
    NamedDirectory directory;
    QString text;
    bool fragment;
    std::vector<std::pair<int, QString>> rows;
  };
  // Without fragment the text must begin the name, so "житомир" misses "ТОВ Житомир". As a
  // fragment, "О" matches a letter in both carriers, case aside, and they come back in name order.
  const std::vector<Case> cases = {
      {NamedDirectory::Station, QStringLiteral("жИТ"), false, {{1, QStringLiteral("Житомир")}}},
      {NamedDirectory::Station,
       QStringLiteral("м'я"),
       true,
       {{2, QStringLiteral("Кам'янець-Подільський")}}},
      {NamedDirectory::Station, QStringLiteral("' OR 1=1 --"), true, {}},
      {NamedDirectory::Carrier, QStringLiteral("житомир"), false, {}},
      {NamedDirectory::Carrier,
       QStringLiteral("О"),
       true,
       {{3, QStringLiteral("ПП Поділля")}, {4, QStringLiteral("ТОВ Житомир")}}},
      {NamedDirectory::Route,
       QStringLiteral("київ"),
       true,
       {{5, QStringLiteral("Житомир - Київ")}}},
      {NamedDirectory::BusModel,
       QStringLiteral("SETRA"),
       false,
       {{6, QStringLiteral("Setra S415")}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(desk::RowsNamed(seed, c.directory, c.text, c.fragment), c.rows)
        << c.text.toStdString();
}

TEST_F(DmStTest, ReportBaseLineFiveOverridesTheSetting) {
  const QString report = testsupport::freshDatabase(db::DbKind::Report);
  // BASE_REPORT names a path that does not exist, so a successful open can only come from the
  // ini's fifth line.
  setting("BASE_REPORT = '/nonexistent/report.fdb'");
  ASSERT_EQ(start({dbPath, "0", "", "", report}), TDmSt::StartResult::Ready);
  // ReportBaseName still shows the setting; only the open goes to the fifth line's database.
  EXPECT_EQ(dm.ReportBaseName, "/nonexistent/report.fdb");
  EXPECT_TRUE(dm.OpenReportBase());
  EXPECT_EQ(dm.DbReport.location(), report);
  dm.CloseReportBase();

  // Without a fifth line, the open is tried on the setting's missing path and answered false.
  TDmSt other;
  other.credentials = testsupport::testCredentials();
  ASSERT_EQ(other.DataModuleCreate(workFolder({dbPath, "0"})), TDmSt::StartResult::Ready);
  EXPECT_FALSE(other.OpenReportBase());  // the setting names no database: false, no throw
}

TEST_F(DmStTest, TerminalDesks) {
  struct Case {
    const char* list;
    int desk;
    bool terminal;
  };
  // Spaces around entries and a trailing comma are allowed. An empty entry never matches desk 0,
  // and a whole entry must match, so "12" does not list desk 1.
  const Case cases[] = {{"3,5,7", 5, true},  {" 3 , 5 ,7 ", 7, true}, {"3,5,7,", 3, true},
                        {"3,5,7", 4, false}, {"   ", 0, false},       {"", 0, false},
                        {"3,,5", 0, false},  {"12", 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(desk::IsTerminalDesk(c.list, c.desk), c.terminal) << c.list << " " << c.desk;

  // The spaced list read from SETTING marks desk 5 as a terminal desk.
  setting("TERMINAL = ' 3, 5 '");
  ASSERT_EQ(start({dbPath, "5"}), TDmSt::StartResult::Ready);
  EXPECT_TRUE(dm.HasTerminal);
}

TEST_F(DmStTest, MissingOrMalformedIniGivesItsMessage) {
  dm.credentials = testsupport::testCredentials();
  // Without station.ini at least two messages are shown, the first naming the missing file.
  EXPECT_EQ(dm.DataModuleCreate(workFolder({}, false)), TDmSt::StartResult::Aborted);
  ASSERT_GE(msgs.shown.size(), 2);
  EXPECT_EQ(msgs.shown[0], "Отсутствует файл конфигурации ");

  msgs.shown.clear();
  // A desk number that is not a number gives one message quoting it.
  EXPECT_EQ(start({dbPath, "abc"}), TDmSt::StartResult::Aborted);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.shown[0].contains("abc"));

  msgs.shown.clear();
  // A database path that does not exist gives one message about the failed connection.
  EXPECT_EQ(start({testsupport::tempDir() + "/missing.fdb", "1"}), TDmSt::StartResult::Aborted);
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.shown[0].startsWith("Нет связи с базой данных"));
}

TEST_F(DmStTest, DailyLogLines) {
  ASSERT_EQ(start({dbPath, "3"}), TDmSt::StartResult::Ready);
  dm.WriteLog(">Сумма:12.50>Код:1", 3);
  dm.WriteLog("second", 3);
  // The file is named by desk and day: LOG/St_<desk>_<ddMMyyyy>.log.
  QFile f(dm.logFileName(3, QDate::currentDate()));
  EXPECT_TRUE(f.fileName().endsWith(
      QStringLiteral("/LOG/St_3_%1.log").arg(QDate::currentDate().toString("ddMMyyyy"))));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  // Each line starts with the day as dd.MM.yyyy and a space, and the text follows a ">-> " marker.
  EXPECT_TRUE(lines[0].startsWith(QDate::currentDate().toString("dd.MM.yyyy") + " "));
  EXPECT_TRUE(lines[0].endsWith(">-> >Сумма:12.50>Код:1"));
}

TEST_F(DmStTest, TriggerSwitchNeedsNoSchemaRightsAndStaysOnThisConnection) {
  ASSERT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  seed.exec("INSERT INTO CRUISE (CRUISE, NOMER) VALUES (1, '101')");
  for (int cw : {1, 2}) {
    seed.exec("INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, DAT) VALUES (?, 1, ?)",
              {cw, QDate(2026, 1, cw)});
    seed.exec("INSERT INTO TICKET (CRUISE_WORK, SEAT, CHECK_INF) VALUES (?, 5, 0)", {cw});
  }
  // Active: an instance with tickets is not deleted.
  EXPECT_THROW(dm.DbStation.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = 1"), db::Error);
  // Switched off, the trigger lets dm's own connection delete the instance, while seed, a second
  // connection, is still refused. Switched back on, dm is refused again.
  dm.SetTriggerActive("CRUISE_WORK_DEL", false);
  EXPECT_NO_THROW(dm.DbStation.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = 1"));
  EXPECT_THROW(seed.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = 2"), db::Error);
  dm.SetTriggerActive("CRUISE_WORK_DEL", true);
  EXPECT_THROW(dm.DbStation.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = 2"), db::Error);
}

// The servers a desk sends its credentials to: its own, and those station.conf lists.
TEST(AllowedHosts, OnlyTheHomeServerAndListedOnes) {
  // The home location carries a port, so the same host without that port is refused. A host listed
  // without a port passes on any port, one listed with a port only on that port, and hosts match
  // case aside. Locations with no host pass here.
  const QString home = "10.0.0.5/3051:/srv/station.fdb";
  const QStringList allowed = {"10.0.0.7", "report.local/3052"};
  struct Case {
    const char* location;
    bool allowed;
  } cases[] = {{"/var/db/STATION.GDB", true},          {"BAZA/STATION.GDB", true},
               {"10.0.0.5/3051:/srv/other.fdb", true}, {"10.0.0.5:/srv/other.fdb", false},
               {"10.0.0.7:/srv/remote.fdb", true},     {"10.0.0.7/3099:/srv/remote.fdb", true},
               {"REPORT.local/3052:/r.fdb", true},     {"report.local:/r.fdb", false},
               {"192.0.2.66:/srv/station.fdb", false}};
  for (const Case& c : cases)
    EXPECT_EQ(desk::ServerAllowed(c.location, home, allowed), c.allowed) << c.location;
}

TEST_F(DmStTest, RefusedServerIsNamedAndNotConnected) {
  setting("CHECK_INF = 'F'");
  ASSERT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  msgs.shown.clear();
  // The refused location is never opened: ConnectRemoteBase returns false with one message naming
  // the host, while ConnectStationBase throws.
  EXPECT_FALSE(dm.ConnectRemoteBase("192.0.2.66:/srv/station.fdb"));
  EXPECT_FALSE(dm.DBRemote.isOpen());
  ASSERT_EQ(msgs.shown.size(), 1);
  EXPECT_TRUE(msgs.shown[0].contains("192.0.2.66"));
  EXPECT_THROW(dm.ConnectStationBase("192.0.2.66:/srv/station.fdb"), db::Error);
}

// The driver service's port on the desk machine: station.conf's, else the client's 5557; a
// value that is no port is ignored, and ST_FP_SERVICE_PORT still has the last word.
TEST_F(DmStTest, DriverServicePortFromStationConf) {
  setting("CHECK_INF = 'F'");
  // Cleared first so a value left in the environment does not decide the port.
  qunsetenv("ST_FP_SERVICE_PORT");
  struct Case {
    const char* conf;  // nullptr: no station.conf
    int port;
  } cases[] = {{nullptr, 5557},
               {"[fiscal]\nservice_port=5601\n", 5601},
               {"[fiscal]\nservice_port=70000\n", 5557},
               {"[fiscal]\nservice_port=com3\n", 5557}};
  // 70000 lies beyond the largest port, 65535, and "com3" is no number, so both fall back to 5557.
  for (const Case& c : cases) {
    const QString dir = workFolder({dbPath, "0"});
    if (c.conf) {
      QFile f(dir + "/station.conf");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.conf);
    }
    TDmSt desk;
    desk.credentials = testsupport::testCredentials();
    ASSERT_EQ(desk.DataModuleCreate(dir), TDmSt::StartResult::Ready);
    EXPECT_EQ(desk.Fp.config.servicePort, c.port) << (c.conf ? c.conf : "no station.conf");
    // Each case's module is destroyed before the next one starts.
    desk.DataModuleDestroy();
  }
  const QString dir = workFolder({dbPath, "0"});
  QFile f(dir + "/station.conf");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[fiscal]\nservice_port=5601\n");
  f.close();
  // The environment outranks station.conf: 5602 wins over the file's 5601.
  qputenv("ST_FP_SERVICE_PORT", "5602");
  TDmSt desk;
  desk.credentials = testsupport::testCredentials();
  ASSERT_EQ(desk.DataModuleCreate(dir), TDmSt::StartResult::Ready);
  // Cleared right after the start, which has already read it, so later tests do not inherit it.
  qunsetenv("ST_FP_SERVICE_PORT");
  EXPECT_EQ(desk.Fp.config.servicePort, 5602);
  desk.DataModuleDestroy();
}

// The rules read the settings row from memory: typed when it is read, and read again only
// when it is reopened, so that a link to another station's database sees that station's row.
TEST_F(DmStTest, SettingsAreTypedOnceAndReadAgainWhenTheRowIsReopened) {
  // DISTANCE_SEAT NULL must type as no value, HIDE_SEAT 'T' as true and CHECK_INF 'F' as false.
  setting(
      "STATION = 5, DAY_ROLL = 20, NDS = 20, DISTANCE_SEAT = NULL, HIDE_SEAT = 'T', "
      "INF_SEAT = 'Любе', SUM_BG = 12.5, CHECK_INF = 'F'");
  ASSERT_EQ(start({dbPath, "0"}), TDmSt::StartResult::Ready);
  const desk::StationSettings& t = dm.QSetting.typed();
  EXPECT_EQ(t.station, 5);
  EXPECT_EQ(t.dayRoll, 20);
  EXPECT_DOUBLE_EQ(t.nds, 20);
  EXPECT_FALSE(t.distanceSeat.has_value());
  EXPECT_TRUE(t.hideSeat);
  EXPECT_EQ(t.infSeat, std::optional<QString>(QStringLiteral("Любе")));
  EXPECT_EQ(t.sumBg, std::optional<double>(12.5));
  EXPECT_FALSE(t.checkInf);

  // Changed behind the desk's back: the desk keeps what it read.
  setting("DAY_ROLL = 30, NDS = 0");
  EXPECT_EQ(dm.QSetting.typed().dayRoll, 20);
  EXPECT_DOUBLE_EQ(dm.QSetting.typed().nds, 20);

  // Linked to another station: its row; back home: the home row as it is now.
  const QString otherPath = testsupport::freshDatabase();
  {
    db::Database other("other");
    other.open(otherPath, testsupport::testCredentials());
    other.exec(
        "INSERT INTO SETTING (KOL_CHAR, VAL_KOD, STATION, DAY_ROLL, DISTANCE_SEAT) "
        "VALUES (6, 1, 9, 7, 250)");
  }
  // Linking reopens the settings row from the other database, whose HIDE_SEAT was never set and
  // types as false.
  dm.ConnectStationBase(otherPath);
  ASSERT_TRUE(dm.LinkedToRemote());
  EXPECT_EQ(dm.QSetting.typed().station, 9);
  EXPECT_EQ(dm.QSetting.typed().dayRoll, 7);
  EXPECT_EQ(dm.QSetting.typed().distanceSeat, std::optional<int>(250));
  EXPECT_FALSE(dm.QSetting.typed().hideSeat);
  // Ending the link reads the home row again, which now shows the values seed changed behind the
  // desk's back.
  dm.EndRemoteLink();
  EXPECT_EQ(dm.QSetting.typed().station, 5);
  EXPECT_EQ(dm.QSetting.typed().dayRoll, 30);
  EXPECT_DOUBLE_EQ(dm.QSetting.typed().nds, 0);

  // A value the desk sets itself is typed at once.
  dm.QSetting.set("DAY_ROLL", 11);
  EXPECT_EQ(dm.QSetting.typed().dayRoll, 11);
}
