/*
 * Exercises the db layer against fresh embedded databases: script splitting, parameter binding and
 * returned value types, transactions, statement caching, error kinds and where credentials come
 * from. Most tests use the DatabaseTest fixture, which opens a new database under the connection
 * name "test". A second connection named "other" on the same file shows what has actually been
 * committed. Steps installs the static Database::tracer to count prepares, statements, begins and
 * commits for one connection name, so the transaction and caching tests can assert exact counts.
 * Each Steps replaces that single tracer, and its destructor sets it back to null.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <iterator>

#include "db/database.h"
#include "db/schema.h"
#include "tests/support/test_db.h"

using namespace db;

TEST(ScriptSplit, HandlesTermCommentsAndQuotes) {
  const QString script =
      "-- a comment; with a semicolon\n"
      "CREATE TABLE A (X INTEGER);\n"
      "INSERT INTO A VALUES (1); /* block; comment */\n"
      "INSERT INTO B VALUES ('it''s; fine');\n"
      "COMMIT;\n"
      "SET TERM ^ ;\n"
      "CREATE PROCEDURE P AS BEGIN EXIT; END^\n"
      "SET TERM ; ^\n"
      "SELECT 1 FROM RDB$DATABASE;";
  // The nine script lines give five statements. The comments are dropped, as are COMMIT and both
  // SET TERM lines. The semicolons inside the quoted text and inside the procedure body survive:
  // the first is inside quotes, and while ^ is the terminator the body's EXIT; does not end a
  // statement.
  const QStringList s = ScriptRunner::splitStatements(script);
  // The terminator itself is not part of any statement. Item 1 is not checked; by the count it is
  // the first INSERT.
  ASSERT_EQ(s.size(), 5);
  EXPECT_EQ(s[0], "CREATE TABLE A (X INTEGER)");
  EXPECT_EQ(s[2], "INSERT INTO B VALUES ('it''s; fine')");
  EXPECT_EQ(s[3], "CREATE PROCEDURE P AS BEGIN EXIT; END");
  EXPECT_EQ(s[4], "SELECT 1 FROM RDB$DATABASE");
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test in the fixture starts on a new, empty database.
    dbase.open(testsupport::freshDatabase(), testsupport::testCredentials());
  }
  Database dbase{"test"};
};

TEST_F(DatabaseTest, BoundTextKeepsApostrophes) {
  // The apostrophe goes in as a bound value, not as part of the SQL text, both here and in the
  // WHERE below.
  dbase.exec("INSERT INTO SETTING (KOL_CHAR, INF_NOMER) VALUES (?, ?)",
             {6, QStringLiteral("Кам'янець-Подільський")});
  EXPECT_EQ(dbase
                .scalar("SELECT INF_NOMER FROM SETTING WHERE INF_NOMER = ?",
                        {QStringLiteral("Кам'янець-Подільський")})
                .toString(),
            QStringLiteral("Кам'янець-Подільський"));
  // The database supplies the key when the insert gives none.
  EXPECT_EQ(dbase.scalar("SELECT SETTING FROM SETTING").toInt(), 1);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    // The transaction leaves scope without commit(), so its insert is rolled back and the count
    // stays 0.
    Database::Transaction t(dbase);
    dbase.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {1});
  }
  EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
  {
    Database::Transaction t(dbase);
    dbase.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {2});
    // Only the committed insert remains, which makes the count 1.
    t.commit();
  }
  EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 1);
}

TEST_F(DatabaseTest, ErrorsAreThrownWithTheEngineText) {
  try {
    dbase.query("SELECT NO_SUCH_COLUMN FROM SETTING");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.text().contains("NO_SUCH_COLUMN")) << e.what();
  }
  // On the fresh, empty database the generator read gives 0, first() gives no row and a scalar
  // over no rows gives a null value, all without throwing.
  EXPECT_EQ(dbase.generator("SETTING", 0), 0);
  EXPECT_FALSE(dbase.first("SELECT * FROM SETTING").has_value());
  EXPECT_TRUE(dbase.scalar("SELECT KOL_CHAR FROM SETTING").isNull());
}

TEST(CreateDatabase, RefusesAnExistingFileAndLeavesNothingOnFailure) {
  const QString path = testsupport::freshDatabase();
  // An existing file is refused. The file is still there afterwards, so the failed call did not
  // remove it.
  EXPECT_THROW(createDatabase(path, testsupport::testCredentials(), DbKind::Station), Error);
  EXPECT_TRUE(QFile::exists(path));
  const QString bad = testsupport::tempDir() + "/no/such/folder/x.fdb";
  // A path whose folder does not exist fails, and no file is left at that path.
  EXPECT_THROW(createDatabase(bad, testsupport::testCredentials(), DbKind::Station), Error);
  EXPECT_FALSE(QFile::exists(bad));
}

// Counts what one connection issues, by step.
class Steps {
 public:
  explicit Steps(const QString& connection) {
    Database::tracer = [this, connection](const Database& d, Database::TraceStep step,
                                          const QString&, const Params&) {
      // Only steps from the named connection are counted, so the "other" connections in the tests
      // do not add to the counts.
      if (d.name() == connection) ++counts[int(step)];
    };
  }
  // Clearing the static tracer keeps later code from calling into a destroyed Steps.
  ~Steps() { Database::tracer = nullptr; }
  // Indexed by the step's integer value, which is the same index the tracer increments.
  int operator[](Database::TraceStep s) const { return counts[int(s)]; }
  void reset() { std::fill(std::begin(counts), std::end(counts), 0); }

 private:
  int counts[5] = {};
};

TEST_F(DatabaseTest, ValuesComeBackInTheirTypes) {
  dbase.exec(
      "CREATE TABLE KINDS (I INTEGER, S SMALLINT, B BIGINT, N NUMERIC(15,2), D DECIMAL(9,3), "
      "F DOUBLE PRECISION, C CHAR(6), V VARCHAR(20), DT DATE, T TIME, TS TIMESTAMP, "
      "BL BLOB SUB_TYPE TEXT, BO BOOLEAN)");
  // The 120 milliseconds check that fractions of a second survive the round trip.
  const QDateTime ts(QDate(2026, 3, 1), QTime(23, 59, 58, 120));
  // 10 characters plus 3000 gives 3010 characters, stored in the text BLOB column.
  const QString text = QStringLiteral("Кам'янець ") + QString(3000, QChar(u'ї'));
  dbase.exec("INSERT INTO KINDS VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {-7, 12, qlonglong(9000000000LL), 1234.56, 0.125, 2.5, QStringLiteral("Аб"),
              QStringLiteral("Чернівці"), QDate(1999, 12, 31), QTime(8, 5, 30), ts, text, true});
  dbase.exec("INSERT INTO KINDS (I) VALUES (?)", {nullInt()});
  const Rows rows = dbase.query("SELECT * FROM KINDS ORDER BY I NULLS LAST");
  ASSERT_EQ(rows.size(), 2u);
  const Row& r = rows[0];
  struct Case {
    const char* column;
    QMetaType::Type type;
    QVariant expected;
  };
  const Case cases[] = {
      {"I", QMetaType::Int, -7},
      {"S", QMetaType::Int, 12},
      {"B", QMetaType::LongLong, qlonglong(9000000000LL)},
      {"N", QMetaType::Double, 1234.56},
      {"D", QMetaType::Double, 0.125},
      {"F", QMetaType::Double, 2.5},
      {"C", QMetaType::QString, QStringLiteral("Аб")},  // blank padding dropped
      {"V", QMetaType::QString, QStringLiteral("Чернівці")},
      {"DT", QMetaType::QDate, QDate(1999, 12, 31)},
      {"T", QMetaType::QTime, QTime(8, 5, 30)},
      {"TS", QMetaType::QDateTime, ts},
      {"BL", QMetaType::QString, text},
      {"BO", QMetaType::Bool, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    // The column is looked up in lower case to show that lookups ignore case.
    const QVariant v = r.value(QString::fromLatin1(c.column).toLower());  // any case
    EXPECT_EQ(v.typeId(), int(c.type));
    EXPECT_EQ(v, c.expected);
    // NULL is a null value of the column's type: 0, "" or an invalid date.
    const QVariant n = rows[1].value(c.column);
    if (QByteArray(c.column) != "I") {
      EXPECT_TRUE(n.isNull());
      EXPECT_EQ(n.typeId(), int(c.type));
    }
  }
  // One value per column of KINDS: 13 in all.
  EXPECT_EQ(r.count(), 13);
  // Column indexes start at 0: I, S, B, N.
  EXPECT_EQ(r.columnName(3), "N");
  EXPECT_TRUE(r.contains("ts"));
  EXPECT_FALSE(r.contains("NOPE"));
  EXPECT_FALSE(r.value("NOPE").isValid());
  // toDate on a timestamp keeps only the date, and toDateTime on a date gives midnight of that
  // day.
  EXPECT_EQ(r.toDate("TS"), ts.date());
  EXPECT_EQ(r.toDateTime("DT"), QDate(1999, 12, 31).startOfDay());
  // NULLs read through the typed getters give 0, an empty string and an invalid date.
  EXPECT_EQ(rows[1].toInt("S"), 0);
  EXPECT_EQ(rows[1].toString("V"), "");
  EXPECT_FALSE(rows[1].toDate("DT").isValid());
  // Values bound in other types are converted by the engine; NULLs of every type bind.
  EXPECT_EQ(dbase
                .scalar("SELECT COUNT(*) FROM KINDS WHERE N = ? AND I = ? AND V = ?",
                        {QStringLiteral("1234.56"), qlonglong(-7), QStringLiteral("Чернівці")})
                .toInt(),
            1);
  // Each kind of null, including a plain QVariant, is bound to a VARCHAR, a NUMERIC and a DATE
  // column in one statement.
  for (const QVariant& null : {nullInt(), nullString(), nullDouble(), nullDate(), QVariant()})
    dbase.exec("UPDATE KINDS SET V = ?, N = ?, DT = ? WHERE I IS NULL", {null, null, null});
  EXPECT_EQ(dbase.exec("UPDATE KINDS SET S = ? WHERE I = ?", {3, -7}), 1);
}

TEST_F(DatabaseTest, TooLongTextGivesTheEnginesError) {
  try {
    // 5000 characters are more than the column holds, and the engine's truncation error is thrown.
    dbase.exec("INSERT INTO SETTING (INF_NOMER) VALUES (?)", {QString(5000, 'x')});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_TRUE(e.text().contains("truncation")) << e.what();
    EXPECT_EQ(e.kind(), ErrorKind::Other);
  }
  // The failed insert left no row behind.
  EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
}

TEST_F(DatabaseTest, AStatementIsPreparedOnceAndKept) {
  Steps steps("test");
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(dbase.scalar("SELECT CAST(? AS INTEGER) + 1 FROM RDB$DATABASE", {i}).toInt(), i + 1);
  // 20 executions of one SQL text lead to 1 prepare and 20 statements.
  EXPECT_EQ(steps[Database::TraceStep::Prepare], 1);
  EXPECT_EQ(steps[Database::TraceStep::Statement], 20);
  // In and out of transactions alike.
  {
    Database::Transaction t(dbase);
    dbase.scalar("SELECT CAST(? AS INTEGER) + 1 FROM RDB$DATABASE", {1});
    t.commit();
  }
  // The statement prepared outside the transaction is reused inside it, so the count is still 1.
  EXPECT_EQ(steps[Database::TraceStep::Prepare], 1);
  // A statement that fails to prepare is not kept; reopening starts afresh.
  EXPECT_THROW(dbase.query("SELECT NOPE FROM RDB$DATABASE"), Error);
  EXPECT_THROW(dbase.query("SELECT NOPE FROM RDB$DATABASE"), Error);
  // Each failed prepare is counted and nothing is cached, so the two attempts take the count from
  // 1 to 3.
  EXPECT_EQ(steps[Database::TraceStep::Prepare], 3);
  const QString where = dbase.location();
  dbase.close();
  dbase.open(where, testsupport::testCredentials());
  dbase.scalar("SELECT CAST(? AS INTEGER) + 1 FROM RDB$DATABASE", {1});
  // Closing drops the cached statements, so the same SQL is prepared again on the new connection,
  // making 4.
  EXPECT_EQ(steps[Database::TraceStep::Prepare], 4);
}

TEST_F(DatabaseTest, ReadsOutsideATransactionShareOneReadOnlyReadCommittedTransaction) {
  Steps steps("test");
  const QString current = "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE";
  // The id of the read transaction that all reads outside a transaction share.
  const qlonglong reader = dbase.scalar(current).toLongLong();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dbase.scalar(current).toLongLong(), reader);
  // The read transaction was begun once and is still open, so nothing has been committed.
  EXPECT_EQ(steps[Database::TraceStep::Begin], 1);
  EXPECT_EQ(steps[Database::TraceStep::Commit], 0);
  // The monitoring tables keep what they showed at a transaction's first look: each read of
  // them gets a transaction of its own.
  const QString kind =
      "SELECT MON$READ_ONLY, MON$ISOLATION_MODE, MON$LOCK_TIMEOUT FROM MON$TRANSACTIONS "
      "WHERE MON$TRANSACTION_ID = ?";
  const auto r = dbase.first(kind, {reader});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->toInt("MON$READ_ONLY"), 1);
  EXPECT_EQ(r->toInt("MON$ISOLATION_MODE"), 2);  // read committed, record version
  // The monitoring read began a second transaction and committed it, while the shared reader stays
  // open.
  EXPECT_EQ(steps[Database::TraceStep::Begin], 2);
  EXPECT_EQ(steps[Database::TraceStep::Commit], 1);
  // A write: waits a few seconds for a locked row (the engine is given one second more).
  struct Case {
    Database::Isolation isolation;
    int mode;
  };
  for (const Case& c :
       {Case{Database::Isolation::Snapshot, 1}, Case{Database::Isolation::ReadCommitted, 2}}) {
    dbase.setWriteIsolation(c.isolation);
    dbase.setLockTimeout(3);
    // The transaction is never committed, so each pass rolls it back when t leaves scope.
    Database::Transaction t(dbase);
    // Inside t, CURRENT_TRANSACTION gives the write transaction's id rather than the reader's.
    const auto w = dbase.first(kind, {dbase.scalar(current)});
    EXPECT_EQ(w->toInt("MON$READ_ONLY"), 0);
    EXPECT_EQ(w->toInt("MON$ISOLATION_MODE"), c.mode);
    // setLockTimeout(3) shows up as 4 in the monitoring tables, one second more than asked.
    EXPECT_EQ(w->toInt("MON$LOCK_TIMEOUT"), 4);
  }
  steps.reset();
  // A write outside begin() commits in a transaction of its own, seen by the tracer.
  dbase.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {1});
  EXPECT_EQ(steps[Database::TraceStep::Begin], 1);
  EXPECT_EQ(steps[Database::TraceStep::Commit], 1);
  Database other("other");
  other.open(dbase.location(), testsupport::testCredentials());
  // A new connection sees the row, so the write really committed.
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 1);
  // The read transaction sees what others commit, statement by statement...
  other.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {2});
  // The reader now counts 2: under read committed each statement sees the other connection's
  // latest commit.
  EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 2);
  // ...and holds back no garbage collection: the oldest snapshot moves past it.
  EXPECT_EQ(dbase.scalar(current).toLongLong(), reader);
  for (int i = 0; i < 3; ++i) other.exec("UPDATE SETTING SET KOL_CHAR = KOL_CHAR + 1");
  // After three more commits by the other connection, the oldest snapshot is past the still-open
  // reader's id.
  EXPECT_GT(other.scalar("SELECT MON$OLDEST_SNAPSHOT FROM MON$DATABASE").toLongLong(), reader);
}

TEST_F(DatabaseTest, ProceduresThatWriteCommitOnTheirOwnOutsideATransaction) {
  dbase.exec(
      "CREATE PROCEDURE ADD_SETTING (K INTEGER) RETURNS (ID INTEGER) AS BEGIN "
      "INSERT INTO SETTING (KOL_CHAR) VALUES (:K) RETURNING SETTING INTO :ID; END");
  dbase.exec(
      "CREATE PROCEDURE ADD_SETTINGS (K INTEGER) RETURNS (ID INTEGER) AS BEGIN "
      "INSERT INTO SETTING (KOL_CHAR) VALUES (:K) RETURNING SETTING INTO :ID; SUSPEND; END");
  Database other("other");
  other.open(dbase.location(), testsupport::testCredentials());
  for (int i = 0; i < 3; ++i) {
    // Both the executable and the selectable procedure insert a row on each pass.
    EXPECT_GT(dbase.scalar("EXECUTE PROCEDURE ADD_SETTING(?)", {i}).toInt(), 0);
    EXPECT_EQ(dbase.query("SELECT ID FROM ADD_SETTINGS(?)", {i}).size(), 1u);
  }
  // 3 passes × 2 procedures = 6 rows, visible to another connection, so both procedures committed.
  EXPECT_EQ(other.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 6);
  // A generator is read in the read transaction; a procedure found to write goes straight
  // to a write transaction of its own.
  Steps steps("test");
  EXPECT_GT(dbase.generator("SETTING"), 0);
  dbase.scalar("EXECUTE PROCEDURE ADD_SETTING(?)", {9});
  // Begin is 1 because only the procedure starts a transaction; Statement is 2, one for the
  // generator and one for the procedure.
  EXPECT_EQ(steps[Database::TraceStep::Begin], 1);
  EXPECT_EQ(steps[Database::TraceStep::Statement], 2);
}

TEST_F(DatabaseTest, ErrorKindsComeFromTheEngineCodes) {
  struct Case {
    const char* sql;
    ErrorKind kind;
    const char* exception;
  };
  // A primary key table with key 1 already taken, so inserting 1 again breaks a constraint.
  dbase.exec("CREATE TABLE UNIQUE_KEY (K INTEGER NOT NULL PRIMARY KEY)");
  dbase.exec("INSERT INTO UNIQUE_KEY VALUES (?)", {1});
  const Case cases[] = {
      {"EXECUTE BLOCK AS BEGIN EXCEPTION SEAT_TAKEN; END", ErrorKind::UserException, "SEAT_TAKEN"},
      {"EXECUTE BLOCK AS BEGIN EXCEPTION DOP_SEAT_FULL 'no seats'; END", ErrorKind::UserException,
       "DOP_SEAT_FULL"},
      {"INSERT INTO UNIQUE_KEY VALUES (1)", ErrorKind::Constraint, ""},
      {"SELECT NOPE FROM RDB$DATABASE", ErrorKind::Other, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      dbase.exec(c.sql);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      EXPECT_EQ(e.exceptionName(), c.exception);
      // Only the user exception cases name an exception, and their text must carry that name.
      if (*c.exception) {
        EXPECT_TRUE(e.text().contains(c.exception));
      }
      // None of these errors is taken for a lost connection.
      EXPECT_FALSE(Database::isConnectionLost(e));
    }
  }
  // This connection is never opened, so using it reports ConnectionLost.
  Database closed("closed");
  try {
    closed.scalar("SELECT 1 FROM RDB$DATABASE");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ConnectionLost);
    EXPECT_TRUE(Database::isConnectionLost(e));
  }
}

TEST_F(DatabaseTest, AReadUnitSeesOneSnapshot) {
  Database other("other");
  other.open(dbase.location(), testsupport::testCredentials());
  Steps steps("test");
  {
    Database::ReadTransaction unit(dbase);
    EXPECT_TRUE(dbase.inReadTransaction());
    EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
    // The other connection commits while the unit is open, and the unit's later counts must not
    // see that row.
    other.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {1});
    {
      // The nested read transaction joins the outer one: it sees the same snapshot and starts no
      // new transaction.
      Database::ReadTransaction inner(dbase);
      EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
    }
    EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
    // Writing inside a read unit throws.
    EXPECT_THROW(dbase.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {2}), Error);
  }
  EXPECT_FALSE(dbase.inReadTransaction());
  // Despite the nesting, only one transaction was begun and committed for the whole unit.
  EXPECT_EQ(steps[Database::TraceStep::Begin], 1);
  EXPECT_EQ(steps[Database::TraceStep::Commit], 1);
  // After the unit ends, the next read sees the row the other connection committed.
  EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 1);
}

// Where the credentials come from and when they are refused: no default user for a server,
// a credentials file that others may read is not used, the embedded engine keeps SYSDBA.
TEST(CredentialsTest, NoServerDefaultAndOnlyAPrivateFile) {
  // The user's environment is saved here and put back at the end, so other tests are not affected.
  const QByteArray savedUser = qgetenv("ISC_USER"), savedPassword = qgetenv("ISC_PASSWORD"),
                   savedFile = qgetenv("ST_CREDENTIALS");
  qunsetenv("ISC_USER");
  qunsetenv("ISC_PASSWORD");
  const QString file = testsupport::tempDir() + "/station.credentials";
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("user=KASA1\npassword=not-for-others\nrole=ST_DESK\n");
  }
  qputenv("ST_CREDENTIALS", file.toUtf8());
  struct Case {
    QFileDevice::Permissions permissions;
    bool used;
  } cases[] = {{QFile::ReadOwner | QFile::WriteOwner, true},
               {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, false},
               {QFile::ReadOwner | QFile::ReadOther, false}};
  for (const Case& c : cases) {
    QFile::setPermissions(file, c.permissions);
    const Credentials creds = Credentials::fromEnvironment();
    EXPECT_EQ(creds.refusal.isEmpty(), c.used) << int(c.permissions);
    EXPECT_EQ(creds.user == "KASA1", c.used);
    if (!c.used) {
      // The refusal names the file but does not repeat the password written in it.
      EXPECT_TRUE(creds.refusal.contains(file));
      EXPECT_FALSE(creds.refusal.contains("not-for-others"));
      Database d("refused");
      // Opening with refused credentials throws instead of connecting without them.
      EXPECT_THROW(d.open(testsupport::freshDatabase(), creds), Error);
    }
  }
  // Nothing configured: a server gets no user at all, the embedded engine its default.
  qputenv("ST_CREDENTIALS", QByteArray("/nonexistent/station.credentials"));
  const Credentials none = Credentials::fromEnvironment();
  EXPECT_TRUE(none.user.isEmpty());
  Database server("noserveruser");
  try {
    // A host/port:path location is a server database, and with no user configured the open must
    // fail.
    server.open("127.0.0.1/1:/srv/station.fdb", none);
    ADD_FAILURE() << "opened a server database without a user";
  } catch (const Error& e) {
    // The error points to ISC_USER as the setting that is missing.
    EXPECT_TRUE(e.text().contains("ISC_USER")) << e.text().toStdString();
  }
  Database embedded("embeddeddefault");
  // With the same empty credentials, an embedded database opens.
  EXPECT_NO_THROW(embedded.open(testsupport::freshDatabase(), none));
  // A variable that was unset before the test is left unset.
  if (!savedUser.isNull()) qputenv("ISC_USER", savedUser);
  if (!savedPassword.isNull()) qputenv("ISC_PASSWORD", savedPassword);
  if (savedFile.isNull())
    qunsetenv("ST_CREDENTIALS");
  else
    qputenv("ST_CREDENTIALS", savedFile);
}
