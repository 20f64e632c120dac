#include <gtest/gtest.h>

#include <QFile>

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
  const QStringList s = ScriptRunner::splitStatements(script);
  ASSERT_EQ(s.size(), 5);
  EXPECT_EQ(s[0], "CREATE TABLE A (X INTEGER)");
  EXPECT_EQ(s[2], "INSERT INTO B VALUES ('it''s; fine')");
  EXPECT_EQ(s[3], "CREATE PROCEDURE P AS BEGIN EXIT; END");
  EXPECT_EQ(s[4], "SELECT 1 FROM RDB$DATABASE");
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { dbase.open(testsupport::freshDatabase(), testsupport::testCredentials()); }
  Database dbase{"test"};
};

TEST_F(DatabaseTest, BoundTextKeepsApostrophes) {
  dbase.exec("INSERT INTO SETTING (KOL_CHAR, INF_NOMER) VALUES (?, ?)",
             {6, QStringLiteral("Кам'янець-Подільський")});
  EXPECT_EQ(dbase.scalar("SELECT INF_NOMER FROM SETTING WHERE INF_NOMER = ?",
                         {QStringLiteral("Кам'янець-Подільський")})
                .toString(),
            QStringLiteral("Кам'янець-Подільський"));
  // The database supplies the key when the insert gives none.
  EXPECT_EQ(dbase.scalar("SELECT SETTING FROM SETTING").toInt(), 1);
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  {
    Database::Transaction t(dbase);
    dbase.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {1});
  }
  EXPECT_EQ(dbase.scalar("SELECT COUNT(*) FROM SETTING").toInt(), 0);
  {
    Database::Transaction t(dbase);
    dbase.exec("INSERT INTO SETTING (KOL_CHAR) VALUES (?)", {2});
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
  EXPECT_EQ(dbase.generator("SETTING", 0), 0);
  EXPECT_FALSE(dbase.first("SELECT * FROM SETTING").has_value());
  EXPECT_TRUE(dbase.scalar("SELECT KOL_CHAR FROM SETTING").isNull());
}

TEST(CreateDatabase, RefusesAnExistingFileAndLeavesNothingOnFailure) {
  const QString path = testsupport::freshDatabase();
  EXPECT_THROW(createDatabase(path, testsupport::testCredentials(), DbKind::Station), Error);
  EXPECT_TRUE(QFile::exists(path));
  const QString bad = testsupport::tempDir() + "/no/such/folder/x.fdb";
  EXPECT_THROW(createDatabase(bad, testsupport::testCredentials(), DbKind::Station), Error);
  EXPECT_FALSE(QFile::exists(bad));
}
