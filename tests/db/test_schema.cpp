// The station, report and archive databases as the scripts create them, the demo network,
// and the stationdb tool.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <atomic>

#include "db/database.h"
#include "db/schema.h"
#include "tests/support/printers.h"
#include "tests/support/test_db.h"

using namespace db;

namespace {

// Hands out 0, 1, 2, … across the whole test run, so every Database gets its own connection name
// and every tool file its own path, even when one test opens several connections. The static
// atomic keeps one shared count and gives no repeats if it is called from more than one thread.
int connectionCounter() {
  static std::atomic<int> n{0};
  return n++;
}

// Names of the relations (tables and views) or procedures of a database, upper case.
QSet<QString> names(Database& d, const QString& sql) {
  QSet<QString> out;
  // Reads the first column whatever it is called, so any catalogue query with one name column
  // fits. Values are trimmed because Firebird system name columns are fixed-width CHAR and come
  // back padded with blanks, while the constant lists hold unpadded names.
  for (const Row& r : d.query(sql)) out.insert(r.toString(r.columnName(0)).trimmed());
  return out;
}

// RDB$SYSTEM_FLAG = 0 keeps only user objects, leaving out the RDB$ and MON$ catalogue tables, so
// the set holds just the tables and views the scripts made.
QSet<QString> relations(Database& d) {
  return names(d, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
}

// The same filter for procedures; this confirms that each name exists, not what its body does.
QSet<QString> procedures(Database& d) {
  return names(d, "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0");
}

// The table name is pasted into the SQL text, so it must be a stored upper-case name such as
// TICKET. An unknown name gives an empty set, and every wanted column then shows up as missing.
QSet<QString> columns(Database& d, const QString& table) {
  return names(d, QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME = '%1'")
                      .arg(table));
}

// Parameter names of a procedure in order; type 0 inputs, 1 outputs.
QStringList parameters(Database& d, const QString& proc, int type) {
  // Ordered by RDB$PARAMETER_NUMBER, so comparing with a QStringList checks both the names and
  // their positions. A procedure that does not exist yields an empty list.
  QStringList out;
  for (const Row& r : d.query("SELECT RDB$PARAMETER_NAME FROM RDB$PROCEDURE_PARAMETERS "
                              "WHERE RDB$PROCEDURE_NAME = ? AND RDB$PARAMETER_TYPE = ? "
                              "ORDER BY RDB$PARAMETER_NUMBER",
                              {proc, type}))
    out << r.toString("RDB$PARAMETER_NAME").trimmed();
  return out;
}

// Returns the wanted names that are absent from have, space-joined in the order of want. When all
// are present it returns "", so EXPECT_EQ(..., "") prints exactly the missing names on failure.
// Example: have {A, C} and want {A, B, C, D} give "B D".
QString missing(const QSet<QString>& have, const QStringList& want) {
  QStringList m;
  for (const QString& w : want)
    if (!have.contains(w)) m << w;
  return m.join(' ');
}

// Every table the station script must create. The first test also requires a GEN_<name> generator
// for each entry, so a table added here without its generator fails that test.
const QStringList kStationTables = {"SETTING",
                                    "CASHIER",
                                    "CHECKOUT",
                                    "BENEFIT",
                                    "FOC",
                                    "STATION",
                                    "DISTANCE",
                                    "GRUP_ST",
                                    "GRUP_ST_INF",
                                    "DOP_STATION",
                                    "REMOTE_INF",
                                    "TYPE_CRUISE",
                                    "CARRIER",
                                    "CARRIER_ALL",
                                    "CARRIER_TYPE_CRUISE",
                                    "BALANS_CARRIER",
                                    "BUS",
                                    "MARK_BUS",
                                    "PROXY",
                                    "PROXY_ROUTE",
                                    "SERVICE",
                                    "SERVICE_ALL",
                                    "ROUTE",
                                    "ROUTE_BUS",
                                    "ROUTE_PROC",
                                    "STAY",
                                    "STAY_TIME",
                                    "CRUISE",
                                    "CRUISE_DOP",
                                    "CRUISE_PROC",
                                    "CRUISE_SEAT",
                                    "CRUISE_TARIF",
                                    "CRUISE_TARIF_LEN",
                                    "CRUISE_DRIVER",
                                    "CRUISE_WORK",
                                    "CRUISE_WORK_BG",
                                    "CRUISE_WORK_BOOK",
                                    "CRUISE_WORK_DRIVER",
                                    "CRUISE_WORK_STAY",
                                    "CRUISE_WORK_TARIF",
                                    "TRANSPLAN",
                                    "TICKET",
                                    "TICKET_DOP",
                                    "RET_TICKET",
                                    "STORN",
                                    "COR_TICKET",
                                    "Z_OTCH",
                                    "IN_MONEY",
                                    "DUES",
                                    "DAY_DUES",
                                    "RECT",
                                    "CASH_ORDER",
                                    "DAY_LIMIT",
                                    "REPORT_ER",
                                    "SEND_REPORT",
                                    "TEMPLATE_LEN",
                                    "CRUISE_WORK_HAND"};

// Checked for existence; INF_CRUISE and INF_STATION are also selected by column name in the first
// test.
const QStringList kStationViews = {"INF_CRUISE", "INF_ROUTE_BUS", "INF_STATION",
                                   "INF_TRANS_TICKET"};

// Only existence is checked here; the argument lists of a few of these are pinned in
// KeyProceduresHaveTheirArgumentsAndColumnsInOrder.
const QStringList kStationProcedures = {"RET_CRUISE_ST",
                                        "CRUISE_TIME",
                                        "CRUISE_TIME_DISTANCE",
                                        "CRUISE_WORK_TICKET",
                                        "TICKET_SEAT_CW",
                                        "INF_CRUISE_DAT",
                                        "INF_CRUISE_WORK",
                                        "INF_PAY_CRUISE_WORK",
                                        "INF_SEL_TICKET",
                                        "INF_TICKET",
                                        "INF_Z_OTCH",
                                        "L_PROXY",
                                        "ST_DISTANCE",
                                        "ST_NO_DISTANCE",
                                        "INS_TICKET",
                                        "INS_TICKET_DOP",
                                        "INS_TICKET_PREV",
                                        "INS_TICKET_BLK",
                                        "INS_RET_TICKET",
                                        "INS_RET_TICKET_DOP",
                                        "INS_STORN",
                                        "INS_CORTICKET",
                                        "INS_DUES",
                                        "INS_DAY_DUES",
                                        "INS_IN_MONEY",
                                        "INS_Z_OTCH",
                                        "INS_CASH_ORDER",
                                        "DAY_LIMIT_RECORD",
                                        "INS_CRUISE_WORK",
                                        "RET_INF_SEAT",
                                        "RET_INF_VIEW",
                                        "RET_CRUISE_WORK_BG",
                                        "TAKE_TIME",
                                        "INS_CARRIER",
                                        "INS_ROUTE",
                                        "INS_STAY",
                                        "ADD_STAY",
                                        "ADD_STAY_CRUISE",
                                        "INS_CRUISE",
                                        "DEL_CRUISE_ST",
                                        "DT_IN_SEASON",
                                        "INDEX_CRUISE",
                                        "CLEAR_INF",
                                        "RET_Z_CASHIER",
                                        "RET_Z_OTCH",
                                        "RET_TARIF",
                                        "RET_TARIF_DISTANCE",
                                        "RET_TARIF_LEN",
                                        "TAKE_PROC",
                                        "TAKE_PROC_CRUISE_DAT",
                                        "TAKE_DISTANCE",
                                        "FULL_CRUISE_BETWEEN_ST",
                                        "FOR_RET_TICKET",
                                        "CRUISE_TIME_BRON",
                                        "CRUISE_TIME_BRON_ALL",
                                        "CRUISE_TIME_BRON_SEAT",
                                        "CRUISE_TIME_BRON_SEAT_AFTER",
                                        "INS_BUS",
                                        "INS_MARK_BUS"};

// The report copies: station table and its copy in the report database.
const QList<QPair<QString, QString>> kReportCopies = {{"TICKET", "TICKET_REP"},
                                                      {"CRUISE_WORK", "CRUISE_WORK_REP"},
                                                      {"BENEFIT", "BENEFIT_REP"},
                                                      {"CARRIER", "CARRIER_REP"},
                                                      {"CASHIER", "CASHIER_REP"},
                                                      {"COR_TICKET", "COR_TICKET_REP"},
                                                      {"CRUISE", "CRUISE_REP"},
                                                      {"CRUISE_TARIF", "CRUISE_TARIF_REP"},
                                                      {"CRUISE_TARIF_LEN", "CRUISE_TARIF_LEN_REP"},
                                                      {"DISTANCE", "DISTANCE_REP"},
                                                      {"FOC", "FOC_REP"},
                                                      {"IN_MONEY", "IN_MONEY_REP"},
                                                      {"MARK_BUS", "MARK_BUS_REP"},
                                                      {"RECT", "RECT_REP"},
                                                      {"RET_TICKET", "RET_TICKET_REP"},
                                                      {"ROUTE", "ROUTE_REP"},
                                                      {"SERVICE", "SERVICE_REP"},
                                                      {"STATION", "STATION_REPORT"},
                                                      {"STAY", "STAY_REP"},
                                                      {"STAY_TIME", "STAY_TIME_REP"},
                                                      {"STORN", "STORN_REP"},
                                                      {"TEMPLATE_LEN", "TEMPLATE_LEN_REP"},
                                                      {"TICKET_DOP", "TICKET_DOP_REP"},
                                                      {"Z_OTCH", "Z_OTCH_REP"},
                                                      {"CASH_ORDER", "CASH_ORDER_REP"},
                                                      {"CRUISE_WORK_HAND", "CRUISE_WORK_HAND_REP"},
                                                      {"CRUISE_WORK_BOOK", "CRUISE_WORK_BOOK_REP"},
                                                      {"DUES", "DUES_REP"},
                                                      {"BUS", "BUS_REP"},
                                                      {"ROUTE_BUS", "ROUTE_BUS_REP"},
                                                      {"GRUP_ST", "GRUP_ST_REP"},
                                                      {"GRUP_ST_INF", "GRUP_ST_INF_REP"}};

// Each test gets a new, unopened connection d. A test picks which kind of database to work on by
// calling open() before using d.
class SchemaTest : public ::testing::Test {
 protected:
  // Opens d on a database that the test support makes fresh for this call, so no test sees
  // another's rows. demo = true asks for the one filled with the demo network.
  void open(DbKind kind = DbKind::Station, bool demo = false) {
    d.open(testsupport::freshDatabase(kind, demo), testsupport::testCredentials());
  }
  // Named schema0, schema1, … from connectionCounter, so two fixtures, or an extra Database inside
  // one test, never share a connection name.
  Database d{QStringLiteral("schema%1").arg(connectionCounter())};
};

}  // namespace

TEST_F(SchemaTest, StationHoldsEveryTableViewAndProcedure) {
  open();
  const QSet<QString> rel = relations(d);
  EXPECT_EQ(missing(rel, kStationTables), "");
  EXPECT_EQ(missing(rel, kStationViews), "");
  EXPECT_EQ(missing(procedures(d), kStationProcedures), "");
  // Every keyed table has its generator.
  const QSet<QString> gens =
      names(d, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0");
  // The generator name is built as GEN_ plus the table name. The table is streamed into the
  // message so a failure names it.
  for (const QString& t : kStationTables) EXPECT_TRUE(gens.contains("GEN_" + t)) << t.toStdString();
  // Views answer with their listed columns.
  EXPECT_EQ(
      d.query("SELECT RCRUISE, RNOMER, RFIRST, RLAST, RTIME_DEP, RINF_CW FROM INF_CRUISE").size(),
      0u);
  // On an empty database the row count is always 0. What the check proves is that the SELECT
  // compiles: a missing column makes the statement fail and the test stop there.
  EXPECT_EQ(d.query("SELECT RSTATION, RNAME, RKOD, RFKOD, RLKOD FROM INF_STATION").size(), 0u);
}

TEST_F(SchemaTest, KeyProceduresHaveTheirArgumentsAndColumnsInOrder) {
  open();
  struct Case {
    const char* proc;
    QStringList in;
    QStringList out;
  } cases[] = {
      {"INS_TICKET",
       {"ICRUISE_WORK", "ISEAT", "IPRICE", "IST_TAKE", "IKOMISSION", "IBAGGAGE", "IPRICE_BAG",
        "IDISCOUNT", "IDOC_DISCOUNT", "ISUM_DISCOUNT", "IITOGO", "ITO_ST", "ICASHIER", "ICHECKOUT",
        "ITIME_DEP", "ITIME_ARR", "ICHECK_INF", "IFROM_ST"},
       {"RTICKET"}},
      {"INS_RET_TICKET",
       {"ITICKET", "ISUMMA", "ISTATUS", "IPRICE", "IST_TAKE", "IKOMISSION", "ISUM_BAG", "IPROFIT",
        "ICASHIER", "ICHECKOUT", "ICHECK_INF", "INDS", "INDS_BAG"},
       {"RRET_TICKET"}},
      {"INS_RET_TICKET_DOP",
       {"ITICKET_DOP", "ICASHIER", "ICHACKOUT", "ICHECK_INF", "ISUMMA", "INDS", "INDS_BAG"},
       {"RRET_TICKET"}},
      {"INS_CASH_ORDER",
       {"IDAT_ORDER", "ISUMMA", "ICOR_SCH", "IKOD_DESTINATION", "IDESTINATION", "ICAUSE",
        "IKOD_CAUSE", "INOMER"},
       {"RCASH_ORDER"}},
      {"INS_Z_OTCH", {"ICASHIER", "ICHECKOUT"}, {"RZ_OTCH"}},
      {"INF_Z_OTCH",
       {"IZ_OTCH", "ICASHIER", "ICHECKOUT"},
       {"RCHECK_INF", "RSUMMA", "RDAT", "RINF", "RKOD", "RDOPKOD", "RDOPSUM", "RUNIQ", "RDOPINF",
        "RTERMINAL"}},
      {"RET_Z_CASHIER", {"ICHECKOUT"}, {"RCASHIER", "RCHECK"}},
      {"INS_TICKET_PREV",
       {"ICRUISE_WORK", "ISEAT", "IKOD", "IVID", "ITO_ST", "IDISP"},
       {"RTICKET"}},
      {"INS_CRUISE_WORK", {"ICRUISE", "IDAT", "IMARK_BUS", "ISEAT", "ICARRIER"}, {"RCRUISE_WORK"}},
      {"TICKET_SEAT_CW",
       {"ICRUISE_WORK"},
       {"RTICKET", "RSEAT", "RORD_FROM", "RFROM", "RNFROM", "RTO", "RNTO", "RORD_TO"}},
  };
  // Each procedure is compared twice, type 0 against in and type 1 against out. The procedure name
  // is streamed so a failure says which one.
  for (const Case& c : cases) {
    EXPECT_EQ(parameters(d, c.proc, 0), c.in) << c.proc;
    EXPECT_EQ(parameters(d, c.proc, 1), c.out) << c.proc;
  }
  // RET_CRUISE_ST has too many outputs to list, so only their count (34) and the first and last
  // names are pinned. The ASSERT stops the test before first()/last() run on a shorter or empty
  // list.
  const QStringList ret = parameters(d, "RET_CRUISE_ST", 1);
  EXPECT_EQ(parameters(d, "RET_CRUISE_ST", 0), (QStringList{"IST", "IDAT", "IDEP"}));
  ASSERT_EQ(ret.size(), 34);
  EXPECT_EQ(ret.first(), "RNOMER");
  EXPECT_EQ(ret.last(), "RST");
}

TEST_F(SchemaTest, DatabaseFillsKeysAndDates) {
  open();
  const QDate today = QDate::currentDate();
  // Only SUMMA is given, so the key, DAT and CUR_DAT must all come from the database itself.
  d.exec("INSERT INTO DUES (SUMMA) VALUES (?)", {12.5});
  auto r = d.first("SELECT DUES, DAT, CUR_DAT, CNG_DAT FROM DUES");
  ASSERT_TRUE(r);
  // Greater than zero rather than an exact value, because the key depends on where the generator
  // starts.
  EXPECT_GT(r->toInt("DUES"), 0);
  // DAT is a timestamp and is compared by its date part only; CUR_DAT is a plain date.
  EXPECT_EQ(r->value("DAT").toDateTime().date(), today);
  EXPECT_EQ(r->value("CUR_DAT").toDate(), today);
  // A row never changed has no change date; the first change sets it.
  EXPECT_TRUE(r->isNull("CNG_DAT"));
  // Updates every row, here the single DUES row, and that first change is what fills CNG_DAT.
  d.exec("UPDATE DUES SET SUMMA = 13");
  EXPECT_EQ(d.scalar("SELECT CNG_DAT FROM DUES").toDate(), today);

  // A given date is kept (home copies carry the time of the original).
  d.exec("INSERT INTO TICKET (DAT, CUR_DAT) VALUES (?, ?)",
         {QDateTime(QDate(2024, 3, 1), QTime(10, 0)), QDate(2024, 3, 1)});
  // Checked on CUR_DAT: the supplied date survives instead of being replaced by today.
  EXPECT_EQ(d.scalar("SELECT CUR_DAT FROM TICKET").toDate(), QDate(2024, 3, 1));

  // DAT of an instance is its running date, never filled in for it.
  d.exec("INSERT INTO CRUISE_WORK (CRUISE) VALUES (1)");
  r = d.first("SELECT CRUISE_WORK, DAT, CUR_DAT FROM CRUISE_WORK");
  EXPECT_GT(r->toInt("CRUISE_WORK"), 0);
  EXPECT_TRUE(r->isNull("DAT"));
  // CUR_DAT is still filled while DAT is not, so on CRUISE_WORK the two columns follow different
  // rules.
  EXPECT_EQ(r->value("CUR_DAT").toDate(), today);

  // Keys follow the generator the workstation reads.
  const qlonglong next = d.generator("CASHIER", 0) + 1;
  d.exec("INSERT INTO CASHIER (NAME) VALUES (?)", {QStringLiteral("Нова")});
  EXPECT_EQ(d.scalar("SELECT CASHIER FROM CASHIER").toLongLong(), next);
}

TEST_F(SchemaTest, OneInstancePerTripAndDate) {
  open();
  // The same trip on another date and another trip on the same date both succeed, so uniqueness
  // covers the pair (CRUISE, DAT), not either column alone.
  d.exec("INSERT INTO CRUISE_WORK (CRUISE, DAT) VALUES (7, '2025-05-01')");
  d.exec("INSERT INTO CRUISE_WORK (CRUISE, DAT) VALUES (7, '2025-05-02')");
  d.exec("INSERT INTO CRUISE_WORK (CRUISE, DAT) VALUES (8, '2025-05-01')");
  // The duplicate pair throws Error. The count of 3 then shows the failed insert left no row
  // behind.
  EXPECT_THROW(d.exec("INSERT INTO CRUISE_WORK (CRUISE, DAT) VALUES (7, '2025-05-01')"), Error);
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM CRUISE_WORK").toInt(), 3);
}

TEST_F(SchemaTest, CruiseWorkDelCleansUpAndStepsAsideWhileSwitchedOff) {
  open();
  // Creates one instance of the given trip plus one row in each of its five owned tables. The
  // lookup by CRUISE works only because each call uses a different trip number.
  auto instance = [&](int cruise) {
    d.exec("INSERT INTO CRUISE_WORK (CRUISE, DAT) VALUES (?, '2025-06-01')", {cruise});
    const int cw =
        d.scalar("SELECT CRUISE_WORK FROM CRUISE_WORK WHERE CRUISE = ?", {cruise}).toInt();
    for (const char* t : {"CRUISE_WORK_BG", "CRUISE_WORK_BOOK", "CRUISE_WORK_DRIVER",
                          "CRUISE_WORK_STAY", "CRUISE_WORK_TARIF"})
      d.exec(QStringLiteral("INSERT INTO %1 (CRUISE_WORK) VALUES (?)").arg(t), {cw});
    return cw;
  };
  // Counts the rows still pointing at the instance across the five owned tables: 5 means all
  // survived and 0 means all were removed.
  auto owned = [&](int cw) {
    int n = 0;
    for (const char* t : {"CRUISE_WORK_BG", "CRUISE_WORK_BOOK", "CRUISE_WORK_DRIVER",
                          "CRUISE_WORK_STAY", "CRUISE_WORK_TARIF"})
      n += d.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CRUISE_WORK = ?").arg(t), {cw})
               .toInt();
    return n;
  };
  // Sets the context variable the delete trigger reads. USER_SESSION values live only for this
  // connection, and setting one to NULL through RDB$SET_CONTEXT removes it.
  auto setOff = [&](const QVariant& v) {
    d.scalar("SELECT RDB$SET_CONTEXT('USER_SESSION', 'CRUISE_WORK_DEL_OFF', ?) FROM RDB$DATABASE",
             {v});
  };

  // Active: the instance's own rows go with it.
  const int a = instance(1);
  d.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {a});
  EXPECT_EQ(owned(a), 0);

  // Active: an instance with a ticket stays, with everything it owns.
  const int b = instance(2);
  d.exec("INSERT INTO TICKET (CRUISE_WORK, SEAT) VALUES (?, 1)", {b});
  // The ticket makes the delete throw, and owned(b) stays 5: the refused delete takes none of the
  // owned rows with it.
  EXPECT_THROW(d.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {b}), Error);
  EXPECT_EQ(owned(b), 5);

  // Switched off for this connection: the trigger does nothing at all.
  setOff("1");
  // With the variable set, the same delete succeeds despite the ticket, and the owned rows stay.
  // So both the refusal and the cleanup are skipped.
  d.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {b});
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {b}).toInt(), 0);
  EXPECT_EQ(owned(b), 5);

  // Switched on again.
  setOff(nullString());
  // After the variable is cleared, the normal path is back: instance c loses its owned rows again.
  const int c = instance(3);
  d.exec("DELETE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {c});
  EXPECT_EQ(owned(c), 0);
}

TEST_F(SchemaTest, RegisterPeriodsAsTheLoginAndTheZReportUseThem) {
  open();
  // Before any period exists, both procedures return no rows at all rather than a row of nulls.
  EXPECT_TRUE(d.query("SELECT RZ_OTCH FROM RET_Z_OTCH(5, 1)").empty());
  EXPECT_TRUE(d.query("SELECT * FROM RET_Z_CASHIER(1)").empty());

  // Opens a period for cashier 5 at checkout 1; INS_Z_OTCH takes ICASHIER, ICHECKOUT and returns
  // the new key as RZ_OTCH.
  const int p = d.first("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {5, 1})->toInt("RZ_OTCH");
  ASSERT_GT(p, 0);
  EXPECT_EQ(d.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(5, 1)").toInt(), p);
  // Periods are per checkout: the same cashier at checkout 2 has none.
  EXPECT_TRUE(d.query("SELECT RZ_OTCH FROM RET_Z_OTCH(5, 2)").empty());
  // RET_Z_CASHIER takes only ICHECKOUT and reports who holds the open period there and how many
  // receipts it has so far.
  auto zc = d.first("SELECT RCASHIER, RCHECK FROM RET_Z_CASHIER(1)");
  ASSERT_TRUE(zc);
  EXPECT_EQ(zc->toInt("RCASHIER"), 5);
  EXPECT_EQ(zc->toInt("RCHECK"), 0);

  // A registered receipt in the period is counted.
  d.exec("EXECUTE PROCEDURE INS_DUES(?, ?, ?, ?, ?, ?, ?)", {20, 5, 1, "x", "y", 1, 41});
  // The last INS_DUES argument is the receipt number (41 here); registering it raises the period's
  // count to 1.
  EXPECT_EQ(d.first("SELECT RCHECK FROM RET_Z_CASHIER(1)")->toInt("RCHECK"), 1);

  // The Z report opens the next period before it closes the old one; the new one is current
  // from the moment it exists.
  d.exec("INSERT INTO Z_OTCH(CASHIER,CHECKOUT,VIEW_OTCH,REST_SUMMA) VALUES (5, 1, ?, 100)", {p});
  // The new row, pointing back at p through VIEW_OTCH, is already what RET_Z_OTCH returns while p
  // is still open.
  const int n = d.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(5, 1)").toInt();
  EXPECT_GT(n, p);
  d.exec(
      "UPDATE Z_OTCH SET LAST_Z_OTCH = ?, CLOSE_DAT = 'NOW', CLOSE_CUR_DAT = CURRENT_DATE "
      "WHERE Z_OTCH = ?",
      {n, p});
  // After p is closed with LAST_Z_OTCH = n, the answer stays n. The receipt count drops to 0
  // because receipt 41 belongs to p.
  EXPECT_EQ(d.scalar("SELECT RZ_OTCH FROM RET_Z_OTCH(5, 1)").toInt(), n);
  EXPECT_EQ(d.first("SELECT RCHECK FROM RET_Z_CASHIER(1)")->toInt("RCHECK"), 0);
}

TEST_F(SchemaTest, PeriodOperationsCarryTheirKindsAndSigns) {
  open();
  // CHECK_INF 'T' turns on the fiscal register, so only rows with a receipt number count in the
  // period.
  d.exec("INSERT INTO SETTING (STATION, CHECK_INF) VALUES (1, 'T')");
  const int p = d.first("EXECUTE PROCEDURE INS_Z_OTCH(5, 1)")->toInt("RZ_OTCH");
  d.exec("INSERT INTO CRUISE_WORK (CRUISE, DAT) VALUES (1, '2025-07-01')");
  const int cw = d.scalar("SELECT CRUISE_WORK FROM CRUISE_WORK").toInt();

  // Sells one seat on cw at the given total, used for both IPRICE and IITOGO, by cashier 5 at
  // checkout 1. It then gives the ticket receipt number check, unless check is 0. The arguments
  // follow the INS_TICKET order pinned in the earlier test.
  auto sell = [&](double total, int check) {
    const int t = d.first("EXECUTE PROCEDURE INS_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                          {cw, 1, total, 0, 0, 0, 0, 0, nullString(), 0, total, 2, 5, 1,
                           QTime(10, 0), QTime(12, 0), nullInt(), 1})
                      ->toInt("RTICKET");
    // The new ticket waits for its receipt with number 0.
    EXPECT_EQ(d.scalar("SELECT CHECK_INF FROM TICKET WHERE TICKET = ?", {t}).toInt(), 0);
    if (check) d.exec("UPDATE TICKET SET CHECK_INF = ? WHERE TICKET = ?", {check, t});
    return t;
  };
  const int t1 = sell(110, 41);
  sell(55, 0);  // never registered: not part of the period's money
  const int t3 = sell(70, 42);
  // A non-zero TERMINAL keeps t3 in the period listing, but the cash sum below drops it through
  // RTERMINAL = 0.
  d.exec("UPDATE TICKET SET TERMINAL = 9001 WHERE TICKET = ?", {t3});
  // An extra item of 15 on t1 with receipt 43; it is listed as kind 2.
  const int extra =
      d.first("EXECUTE PROCEDURE INS_TICKET_DOP(?,?,?,?,?,?,?,?)", {t1, 1, 15, 1, 43, 1, 5, 0})
          ->toInt("RTICKET_DOP");
  // A negative dues amount keeps its sign in the listing: receipt 44 shows -8.
  d.exec("EXECUTE PROCEDURE INS_DUES(?,?,?,?,?,?,?)", {-8, 5, 1, "x", "y", 1, 44});
  d.exec("INSERT INTO RECT(CASHIER,CHECKOUT,SUMMA,CHECK_INF,PAY_BANK) VALUES (5, 1, 30, 45, 0)");
  // Returns t1 for 80 with receipt 46. The listing shows -80 in RSUMMA and 80 in RDOPSUM.
  const int ret = d.first("EXECUTE PROCEDURE INS_RET_TICKET(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                          {t1, 80, nullString(), 100, 0, 0, 0, 20, 5, 1, 46, 0, 0})
                      ->toInt("RRET_TICKET");
  // Returns the extra item with receipt 47. It is listed as kind 10 with RDOPSUM 15, and the cash
  // total below counts it as -15.
  d.first("EXECUTE PROCEDURE INS_RET_TICKET_DOP(?,?,?,?,?,?,?)",
          {extra, 5, 1, 47, 15, nullDouble(), 0});
  // Moves 50 out with receipt 1; it is listed as kind 7, which the cash total leaves out.
  d.exec("EXECUTE PROCEDURE INS_IN_MONEY(?,?,?,?,?)", {-50, 5, 1, "Изъятие", 1});
  d.exec("EXECUTE PROCEDURE INS_CORTICKET(?,?,?,?,?,?,?,?,?,?)", {5, 1, -10, 0, 0, 0, 0, 48, 0, 0});
  // A storno with receipt 49, listed with 20 in RSUMMA.
  d.exec("EXECUTE PROCEDURE INS_STORN(?,?,?,?,?)", {5, 1, 49, 41, 20});

  // The return marks its ticket.
  EXPECT_EQ(d.scalar("SELECT RET_TICKET FROM TICKET WHERE TICKET = ?", {t1}).toInt(), ret);

  // One listing row reduced to its kind, its two amounts and its terminal, keyed by receipt
  // number.
  struct Op {
    int kind;
    double summa;
    double dopsum;
    int terminal;
  };
  QMap<int, Op> byCheck;
  // Keyed by RCHECK_INF, so two rows sharing one receipt number would collapse into one, and the
  // size check below would catch it.
  for (const Row& r : d.query("SELECT * FROM INF_Z_OTCH(?, 5, 1) ORDER BY RCHECK_INF", {p}))
    byCheck[r.toInt("RCHECK_INF")] = {r.toInt("RKOD"), r.toDouble("RSUMMA"), r.toDouble("RDOPSUM"),
                                      r.toInt("RTERMINAL")};
  // Ten receipts: 1 and 41 to 49. The ticket sold with receipt 0 is absent while CHECK_INF is 'T'.
  EXPECT_EQ(byCheck.size(), 10);
  EXPECT_EQ(byCheck.value(41).kind, 1);
  EXPECT_EQ(byCheck.value(41).summa, 110);
  EXPECT_EQ(byCheck.value(42).terminal, 9001);
  EXPECT_EQ(byCheck.value(43).kind, 2);
  EXPECT_EQ(byCheck.value(44).kind, 3);
  EXPECT_EQ(byCheck.value(44).summa, -8);
  EXPECT_EQ(byCheck.value(45).kind, 4);
  EXPECT_EQ(byCheck.value(46).kind, 5);
  EXPECT_EQ(byCheck.value(46).summa, -80);
  EXPECT_EQ(byCheck.value(46).dopsum, 80);
  EXPECT_EQ(byCheck.value(47).kind, 10);
  EXPECT_EQ(byCheck.value(47).dopsum, 15);
  EXPECT_EQ(byCheck.value(1).kind, 7);
  EXPECT_EQ(byCheck.value(48).kind, 8);
  EXPECT_EQ(byCheck.value(48).summa, -10);
  EXPECT_EQ(byCheck.value(49).summa, 20);

  // The takings by the rule of the period totals (every row but kinds 6 and 7), over cash.
  const double cash =
      d.scalar("SELECT SUM(RSUMMA) FROM INF_Z_OTCH(?, 5, 1) WHERE RTERMINAL = 0 AND RKOD <> 7", {p})
          .toDouble();
  // Worked through: 110 + 15 - 8 + 30 - 80 - 15 - 10 + 20 = 62. The 70 of t3 drops out by
  // terminal, the -50 by kind 7, and the 55 ticket was never listed.
  EXPECT_DOUBLE_EQ(cash, 110 + 15 - 8 + 30 - 80 - 15 - 10 + 20);

  // Without the fiscal register every row of the period counts, the unregistered one too.
  d.exec("UPDATE SETTING SET CHECK_INF = 'F'");
  // Now all three sold tickets (110, 55 and 70) come back as kind 1, including the one with
  // receipt 0.
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM INF_Z_OTCH(?, 5, 1) WHERE RKOD = 1", {p}).toInt(), 3);
}

TEST_F(SchemaTest, InsBusAndInsMarkBusFindOrCreate) {
  open();
  const QString model = QStringLiteral("Богдан А092");
  d.exec("INSERT INTO MARK_BUS (NAME, SEAT, SEAT_ST) VALUES (?, 29, 10)", {model});
  const int m = d.scalar("SELECT MARK_BUS FROM MARK_BUS").toInt();
  // INS_MARK_BUS given an existing name returns that row's key instead of adding a row.
  EXPECT_EQ(d.scalar("SELECT RMARK_BUS FROM INS_MARK_BUS(?)", {model}).toInt(), m);
  // An unknown name creates a new model, so MARK_BUS grows to two rows.
  const int other = d.scalar("SELECT RMARK_BUS FROM INS_MARK_BUS(?)", {"Еталон А081"}).toInt();
  EXPECT_NE(other, m);
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM MARK_BUS").toInt(), 2);

  // Registers a bus under the first model. The new row takes that model's key and its SEAT of 29
  // from MARK_BUS.
  const int b = d.scalar("SELECT RBUS FROM INS_BUS(?, ?)", {"ВХ1024АА", model}).toInt();
  EXPECT_GT(b, 0);
  auto r = d.first("SELECT MARK_BUS, NMARK_BUS, SEAT FROM BUS WHERE BUS = ?", {b});
  EXPECT_EQ(r->toInt("MARK_BUS"), m);
  EXPECT_EQ(r->toInt("SEAT"), 29);
  // A second call with the same number but another model name returns the same bus. It creates
  // neither a bus nor a model.
  EXPECT_EQ(d.scalar("SELECT RBUS FROM INS_BUS(?, ?)", {"ВХ1024АА", "Інша"}).toInt(), b);
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM BUS").toInt(), 1);
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM MARK_BUS").toInt(), 2);
}

TEST_F(SchemaTest, StopsStayLinkedWhenAddedAndRemoved) {
  open();
  // A trip A - C, then B put between them, then B taken out again.
  const int a = d.first("EXECUTE PROCEDURE ADD_STAY_CRUISE(?, ?, ?, ?)", {nullInt(), 1, 9, 10})
                    ->toInt("RSTAY");
  // The first argument is the stop to attach after. The last one (10, 20, 30) is the value that
  // later shows up in PARENT and CHILDREN.
  const int c =
      d.first("EXECUTE PROCEDURE ADD_STAY_CRUISE(?, ?, ?, ?)", {a, 1, 9, 30})->toInt("RSTAY");
  // b is attached after a, so it lands between a and c, even though c was added first.
  const int b =
      d.first("EXECUTE PROCEDURE ADD_STAY_CRUISE(?, ?, ?, ?)", {a, 1, 9, 20})->toInt("RSTAY");
  // INDEX_CRUISE renumbers ORD for trip 9, which is why ORD is read only after it runs.
  d.exec("EXECUTE PROCEDURE INDEX_CRUISE(9)");
  auto stop = [&](int s) {
    auto r = d.first("SELECT PARENT, CHILDREN, ORD FROM STAY WHERE STAY = ?", {s});
    return QList<int>{r->toInt("PARENT"), r->toInt("CHILDREN"), r->toInt("ORD")};
  };
  // PARENT and CHILDREN hold the neighbours' values 10, 20 and 30, not STAY keys. So a has parent
  // 0 and child 20, while c has parent 20 and no child.
  EXPECT_EQ(stop(a), (QList<int>{0, 20, 1}));
  EXPECT_EQ(stop(b), (QList<int>{10, 30, 2}));
  EXPECT_EQ(stop(c), (QList<int>{20, 0, 3}));
  // Deleting b links a and c to each other (30 and 10) and closes the gap in ORD, with no
  // INDEX_CRUISE call in between.
  d.exec("EXECUTE PROCEDURE DEL_CRUISE_ST(?)", {b});
  EXPECT_EQ(stop(a), (QList<int>{0, 30, 1}));
  EXPECT_EQ(stop(c), (QList<int>{10, 0, 2}));
}

TEST_F(SchemaTest, ReportDatabaseHoldsTheCopiesOfEveryStationTable) {
  // A second connection on a new station database, kept open for the whole test, supplies the
  // column lists each copy must contain.
  Database station{QStringLiteral("schema%1").arg(connectionCounter())};
  station.open(testsupport::freshDatabase(DbKind::Station), testsupport::testCredentials());
  open(DbKind::Report);
  const QSet<QString> rel = relations(d);
  EXPECT_EQ(missing(rel, {"SETTING_REP", "STATION", "CARRIER_ALL", "DAY_LIMIT", "DAY_DUES",
                          "CASH_ORDER_REP", "PROXY"}),
            "");
  // For each pair, the copy must hold every station column except CASHIER's password column. It
  // must also have a key column named like the copy, plus STATION_REP. Extra columns in the copy
  // are allowed.
  for (const auto& [t, r] : kReportCopies) {
    ASSERT_TRUE(rel.contains(r)) << r.toStdString();
    QStringList want = columns(station, t).values();
    // The cashiers' passwords are not copied.
    if (t == "CASHIER") want.removeAll("PSW");
    want << r << "STATION_REP";
    EXPECT_EQ(missing(columns(d, r), want), "") << r.toStdString();
  }
  // The password column must be truly absent, not merely not required.
  EXPECT_FALSE(columns(d, "CASHIER_REP").contains("PSW"));
  EXPECT_EQ(missing(columns(d, "SETTING_REP"), columns(station, "SETTING").values()), "");
  EXPECT_EQ(missing(procedures(d), {"DAY_LIMIT_RECORD", "INS_DAY_DUES", "L_PROXY"}), "");

  // A copied row keeps its station key and gets its own.
  d.exec("INSERT INTO TICKET_REP (TICKET, STATION_REP, PRICE) VALUES (77, 3, 10)");
  auto row = d.first("SELECT TICKET_REP, TICKET FROM TICKET_REP");
  // TICKET_REP is filled in by the report database, while the station key 77 stays as given.
  EXPECT_GT(row->toInt("TICKET_REP"), 0);
  EXPECT_EQ(row->toInt("TICKET"), 77);
  // The third argument comes back as SUMMA 250 in the new DAY_LIMIT row.
  const int lim = d.first("EXECUTE PROCEDURE DAY_LIMIT_RECORD(?,?,?,?,?,?)",
                          {1, 101, 250, -1, QDate(2025, 1, 2), 5})
                      ->toInt("RDAY_LIMIT");
  EXPECT_EQ(d.scalar("SELECT SUMMA FROM DAY_LIMIT WHERE DAY_LIMIT = ?", {lim}).toDouble(), 250);
}

TEST_F(SchemaTest, ArchiveDatabaseIsDialectOne) {
  open(DbKind::Archive);
  // MON$SQL_DIALECT reads the dialect of the connected database; the station and report databases
  // are not checked for it.
  EXPECT_EQ(d.scalar("SELECT MON$SQL_DIALECT FROM MON$DATABASE").toInt(), 1);
  const QSet<QString> cw = columns(d, "CRUISE_WORK");
  EXPECT_EQ(missing(cw, {"CRUISE_WORK", "CRUISE", "DAT", "NOMER", "NCARRIER", "KOD_CARRIER",
                         "ROUTE", "NROUTE"}),
            "");
  EXPECT_TRUE(relations(d).contains("TICKET"));
}

TEST_F(SchemaTest, DemoNetworkMakesTheWindowsMeaningful) {
  open(DbKind::Station, true);
  // The database is fresh, so every count here sees only the demo rows.
  auto count = [&](const char* sql) { return d.scalar(sql).toInt(); };
  EXPECT_EQ(count("SELECT COUNT(*) FROM SETTING"), 1);
  auto s = d.first("SELECT * FROM SETTING");
  EXPECT_EQ(s->toString("CHECK_INF"), "T");
  // DAY_ROLL 15 matches the 15 days added to today below for the last date a trip must still run.
  EXPECT_EQ(s->toInt("DAY_ROLL"), 15);
  EXPECT_EQ(s->toInt("VAL_KOD"), 1);
  EXPECT_EQ(s->toInt("DISTANCE_SEAT"), 300);
  // The home station is read from SETTING, not assumed, and each trip's first stop must match it.
  const int home = s->toInt("STATION");
  EXPECT_EQ(count("SELECT COUNT(*) FROM STATION WHERE STATION = 1"), 1);
  EXPECT_GE(count("SELECT COUNT(*) FROM STATION"), 11);
  EXPECT_EQ(d.scalar("SELECT STATION FROM STATION WHERE NAME = ?",
                     {QStringLiteral("Кам'янець-Подільський")})
                .toInt(),
            2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CARRIER"), 4);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ROUTE"), 6);
  EXPECT_GE(count("SELECT COUNT(*) FROM CRUISE"), 20);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CHECKOUT"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CASHIER WHERE KASSA = 'T'"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CASHIER WHERE ADM = 'T'"), 1);
  EXPECT_GE(count("SELECT COUNT(*) FROM BENEFIT"), 1);
  EXPECT_GE(count("SELECT COUNT(*) FROM FOC"), 1);
  EXPECT_GE(count("SELECT COUNT(*) FROM SERVICE"), 1);
  EXPECT_GE(count("SELECT COUNT(*) FROM BUS"), 4);

  // Every trip leaves the home station, runs daily over today and the days on sale, and has
  // times at each stop, a fare between every two stops and a seat range.
  const QDate last = QDate::currentDate().addDays(15);
  for (const Row& c : d.query("SELECT * FROM CRUISE")) {
    const int id = c.toInt("CRUISE");
    EXPECT_EQ(c.toInt("VID_PERIOD"), 0) << id;
    EXPECT_LE(c.value("INDAT").toDate(), QDate::currentDate()) << id;
    EXPECT_GE(c.value("OUTDAT").toDate(), last) << id;
    const int stops = d.scalar("SELECT COUNT(*) FROM STAY WHERE CRUISE = ?", {id}).toInt();
    EXPECT_GE(stops, 2) << id;
    // The first stop is the one with PARENT = 0.
    EXPECT_EQ(d.scalar("SELECT STATION FROM STAY WHERE CRUISE = ? AND PARENT = 0", {id}).toInt(),
              home)
        << id;
    // One timing row per stop.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM STAY_TIME WHERE CRUISE = ?", {id}).toInt(), stops);
    // One fare for each unordered pair of stops: 4 stops give 4 * 3 / 2 = 6 fares.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM CRUISE_TARIF WHERE CRUISE = ?", {id}).toInt(),
              stops * (stops - 1) / 2)
        << id;
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM CRUISE_SEAT WHERE CRUISE = ?", {id}).toInt(), 1);
    // Neighbouring stops have a known distance.
    for (const Row& st :
         d.query("SELECT PARENT, STATION FROM STAY WHERE CRUISE = ? AND PARENT > 0", {id}))
      EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM DISTANCE WHERE ST1 IN (?, ?) AND ST2 IN (?, ?)",
                         {st.toInt("PARENT"), st.toInt("STATION"), st.toInt("PARENT"),
                          st.toInt("STATION")})
                    .toInt(),
                1);
  }
  // The database numbers new rows after the demo rows.
  d.exec("INSERT INTO STATION (NAME) VALUES (?)", {QStringLiteral("Нова")});
  // If numbering restarted inside the demo range, the new STATION would repeat a key. Equal counts
  // show that all keys are distinct.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT STATION) FROM STATION"),
            count("SELECT COUNT(*) FROM STATION"));
}

// The tool as an administrator runs it.
class StationDbTool : public ::testing::Test {
 protected:
  // code is the exit code, or -1 when the process did not exit normally. errLines is standard
  // error split into lines, and is empty when nothing was written.
  struct Result {
    int code;
    QStringList errLines;
  };
  // input: the standard input (a new user's password), closed afterwards.
  Result run(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    // The path is relative to the working directory, so the tests must run from the directory that
    // holds bin/.
    p.start(QDir::current().absoluteFilePath("bin/stationdb"), args);
    p.write(input);
    // Closing stdin lets a tool that waits for a password see end of input, instead of hanging
    // until the timeout.
    p.closeWriteChannel();
    // Two minutes per call. EXPECT rather than ASSERT, so a timeout is recorded and run still
    // returns a Result.
    EXPECT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    // A crash gives -1, which passes EXPECT_NE(..., 0) but fails any check for 0.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            err.isEmpty() ? QStringList{} : err.split('\n')};
  }
  // A unique path in the test temp folder; nothing creates the file here.
  QString path(const QString& name) {
    return testsupport::tempDir() +
           QStringLiteral("/tool_%1_%2.fdb").arg(name).arg(connectionCounter());
  }
};

TEST_F(StationDbTool, RefusesWithOneLineAndLeavesNothingBehind) {
  // No case is meant to create fresh: each must fail and leave nothing at that path.
  const QString fresh = path("x");
  struct Case {
    QStringList args;
    QString file;  // must not exist afterwards
    // The default empty input means stdin closes at once with no password on it.
    QByteArray input = {};
  } cases[] = {
      {{}, {}},
      {{"make", fresh}, fresh},
      {{"create"}, {}},
      {{"create", fresh, "--report", "--archive"}, fresh},
      {{"create", fresh, "--archive", "--demo"}, fresh},
      {{"create", fresh, "--bogus"}, fresh},
      {{"create", fresh, fresh + "2"}, fresh},
      {{"create", testsupport::tempDir() + "/no/such/folder/x.fdb"}, {}},
      {{"create", "127.0.0.1/1:/x.fdb"}, {}},
      // Users: never a password on the command line, a known role, a server database.
      {{"user", "add"}, {}},
      {{"user", "add", "KASA1", "--role", "boss", "--database", "127.0.0.1/1:/x.fdb"}, {}},
      {{"user", "add", "KASA1", "--role", "desk", "--password", "x", "--database",
        "127.0.0.1/1:/x.fdb"},
       {}},
      {{"user", "add", "KASA1", "--role", "desk", "--database", fresh}, fresh},
      {{"user", "add", "KA SA", "--role", "desk", "--database", "127.0.0.1/1:/x.fdb"}, {}},
      // No password on the input; no server there.
      {{"user", "add", "KASA1", "--role", "desk", "--database", "127.0.0.1/1:/x.fdb"}, {}},
      {{"user", "add", "KASA1", "--role", "desk", "--database", "127.0.0.1/1:/x.fdb"},
       {},
       "Pw-of-kasa1\n"},
      // A role in a further database: a server database, no password asked.
      {{"user", "grant", "KASA1", "--role", "desk", "--database", fresh}, fresh},
      {{"user", "grant", "KASA1", "--database", "127.0.0.1/1:/x.fdb"}, {}},
      {{"user", "grant", "KASA1", "--role", "desk", "--database", "127.0.0.1/1:/x.fdb"}, {}},
      // The check: one database that is there.
      {{"check"}, {}},
      {{"check", fresh, fresh + "2"}, fresh},
      {{"check", fresh, "--fix"}, fresh},
      {{"check", fresh}, fresh},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args, c.input);
    const std::string what = c.args.join(' ').toStdString();
    // Every case must exit non-zero, print exactly one error line, never echo the password given
    // on input, and leave no file at c.file. Cases with an empty file skip that last check.
    EXPECT_NE(r.code, 0) << what;
    EXPECT_FALSE(r.errLines.join(' ').contains("Pw-of-kasa1")) << what;
    // The lines are joined with | in the message, so a message split over several lines shows
    // where it broke.
    EXPECT_EQ(r.errLines.size(), 1) << what << ": " << r.errLines.join('|').toStdString();
    if (!c.file.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(c.file)) << what;
    }
  }
}

TEST_F(StationDbTool, KeepsAnExistingFileAsItWas) {
  const QString existing = path("existing");
  {
    // The inner block closes the file before the tool runs.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
  }
  const Result r = run({"create", existing});
  EXPECT_NE(r.code, 0);
  EXPECT_EQ(r.errLines.size(), 1);
  QFile f(existing);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compared byte for byte, so create must refuse before it writes anything to an existing file.
  EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

TEST_F(StationDbTool, CreatesAnArchive) {
  const QString file = path("archive");
  const Result r = run({"create", file, "--archive"});
  ASSERT_EQ(r.code, 0) << r.errLines.join('|').toStdString();
  Database a{QStringLiteral("tool%1").arg(connectionCounter())};
  // Opened with the test credentials, so the file the tool creates must accept them.
  a.open(file, testsupport::testCredentials());
  EXPECT_EQ(a.scalar("SELECT MON$SQL_DIALECT FROM MON$DATABASE").toInt(), 1);
}

// The check connects with the credentials a desk would use and reports without changing
// anything: the owner reads the trips and may change the settings row.
TEST_F(StationDbTool, CheckReportsWhatTheCredentialsMayDo) {
  const QString file = path("check");
  // --demo gives the check some trips to count.
  ASSERT_EQ(run({"create", file, "--demo"}).code, 0);
  // Runs the tool directly instead of through run(), because this test needs standard output.
  QProcess p;
  p.start(QDir::current().absoluteFilePath("bin/stationdb"), {"check", file});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QString out = QString::fromUtf8(p.readAllStandardOutput());
  // MultilineOption makes ^ and $ match at line ends, so "trips:" must stand on its own line with
  // a count of at least 1.
  EXPECT_TRUE(
      out.contains(QRegularExpression("^trips: [1-9][0-9]*$", QRegularExpression::MultilineOption)))
      << out.toStdString();
  EXPECT_TRUE(out.contains("settings: may be changed\n")) << out.toStdString();
  Database d{QStringLiteral("tool%1").arg(connectionCounter())};
  d.open(file, testsupport::testCredentials());
  // Still exactly one settings row: the check only tested whether the row may be changed.
  EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 1);
}

// Two demo databases made to work as two stations of the network that know where the other
// lives, as ./run.sh prepares them; wrong codes and arguments are refused on one line.
TEST_F(StationDbTool, NetworkSetsTheOwnStationAndWhereOthersLive) {
  const QString file = path("network");
  ASSERT_EQ(run({"create", file, "--demo"}).code, 0);
  // One own code and one peer, given as code=path.
  const Result r = run({"network", file, "--own", "6810400", "--peer", "6810100=/srv/home.fdb"});
  ASSERT_EQ(r.code, 0) << r.errLines.join('|').toStdString();
  {
    Database d{QStringLiteral("tool%1").arg(connectionCounter())};
    d.open(file, testsupport::testCredentials());
    // The own code goes both to SETTING.KOD_REPORT as a number and to the home station's KOD as
    // text.
    EXPECT_EQ(d.scalar("SELECT KOD_REPORT FROM SETTING").toInt(), 6810400);
    EXPECT_EQ(
        d.scalar("SELECT KOD FROM STATION S JOIN SETTING T ON T.STATION = S.STATION").toString(),
        "6810400");
    // The peer's path is stored in IP of the station row with that code.
    EXPECT_EQ(d.scalar("SELECT IP FROM STATION WHERE KOD = '6810100'").toString(), "/srv/home.fdb");
  }
  // Each of these must fail with one error line: no file, --own with no value, an eight-digit
  // code, a peer with no =path part, and a seven-digit code that, unlike 6810400, is refused.
  for (const QStringList& args : {QStringList{"network"}, QStringList{"network", file, "--own"},
                                  QStringList{"network", file, "--own", "12345678"},
                                  QStringList{"network", file, "--peer", "6810100"},
                                  QStringList{"network", file, "--own", "1234567"}}) {
    const Result bad = run(args);
    EXPECT_NE(bad.code, 0) << args.join(' ').toStdString();
    EXPECT_EQ(bad.errLines.size(), 1) << args.join(' ').toStdString();
  }
}
