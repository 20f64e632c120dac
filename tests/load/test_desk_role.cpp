// What a desk's database user (no owner, role ST_DESK) may not do on the test server, and
// that the cashier's work still goes through it (the load and fault tests run their desks
// as that user).
#include <gtest/gtest.h>

#include "db/database.h"
#include "tests/support/server_db.h"

namespace {

class DeskRole : public ::testing::Test {
 protected:
  void SetUp() override {
    ST_REQUIRE_TEST_SERVER();
    server = *testsupport::testServer();
    if (server.deskCredentials.role.isEmpty())
      GTEST_SKIP() << "ST_FB_DESK_USER is not set (scripts/fbserver.sh writes it)";
    location = testsupport::serverDatabase(db::DbKind::Station, true);
    owner.open(location, server.credentials);
    desk.open(location, server.deskCredentials);
  }

  // The statement fails on the desk's connection.
  static bool refused(db::Database& d, const QString& sql, const db::Params& params = {}) {
    try {
      d.begin();
      d.exec(sql, params);
      d.rollback();
      return false;
    } catch (const db::Error&) {
      if (d.inTransaction()) d.rollback();
      return true;
    }
  }

  testsupport::TestServer server;
  QString location;
  db::Database owner{"owner"};
  db::Database desk{"desk"};
};

}  // namespace

TEST_F(DeskRole, ConnectsAsADeskNotAsTheOwner) {
  const auto who = desk.first("SELECT CURRENT_USER AS U, CURRENT_ROLE AS R FROM RDB$DATABASE");
  ASSERT_TRUE(who);
  EXPECT_EQ(who->toString("U"), server.deskCredentials.user);
  EXPECT_EQ(who->toString("R"), QStringLiteral("ST_DESK"));
}

TEST_F(DeskRole, CannotChangeSettingsReadPasswordsOrDeleteWhatIsNotItsWork) {
  // The settings row, the cashiers' rights, the directories.
  EXPECT_TRUE(refused(desk, "UPDATE SETTING SET CHECK_INF = 'F'"));
  EXPECT_TRUE(refused(desk, "UPDATE CASHIER SET ADM = 'T' WHERE NOMER = '101'"));
  EXPECT_TRUE(refused(desk, "INSERT INTO CASHIER (NOMER, NAME, KASSA) VALUES ('1', 'x', 'T')"));
  EXPECT_TRUE(refused(desk, "UPDATE STATION SET NAME = 'x'"));
  EXPECT_TRUE(refused(desk, "DELETE FROM CRUISE_WORK"));
  EXPECT_TRUE(refused(desk, "DELETE FROM RET_TICKET"));
  EXPECT_TRUE(refused(desk, "EXECUTE PROCEDURE CLEAR_INF"));

  // The stored passwords: not readable as a table, and CASHIER.PSW holds a mark only.
  EXPECT_THROW(desk.query("SELECT PSW FROM CASHIER_SECRET"), db::Error);
  for (const db::Row& r : desk.query("SELECT NOMER, PSW FROM CASHIER")) {
    const QString psw = r.toString("PSW");
    EXPECT_TRUE(psw.isEmpty() || psw == "*") << r.toString("NOMER").toStdString();
  }

  // A ticket with a receipt number stays, whatever the desk's statement says.
  owner.begin();
  const int ticket = owner.generator("TICKET");
  owner.exec(
      "INSERT INTO TICKET (TICKET, CHECKOUT, CASHIER, SEAT, ITOGO, CHECK_INF) "
      "VALUES (?, 1, 1, -900, 10, 77)",
      {ticket});
  owner.commit();
  EXPECT_TRUE(refused(desk, "DELETE FROM TICKET WHERE TICKET = ?", {ticket}));
  EXPECT_EQ(owner.scalar("SELECT COUNT(*) FROM TICKET WHERE TICKET = ?", {ticket}).toInt(), 1);
}

TEST_F(DeskRole, LoginProceduresCountWrongPasswordsAndLockANumber) {
  const int cashier = desk.scalar("SELECT CASHIER FROM CASHIER WHERE NOMER = '101'").toInt();
  ASSERT_GT(cashier, 0);
  auto stored = desk.first("SELECT PSW, LOCKED_S FROM LOGIN_PASSWORD(?)", {cashier});
  ASSERT_TRUE(stored);
  EXPECT_FALSE(stored->toString("PSW").isEmpty());
  EXPECT_EQ(stored->toInt("LOCKED_S"), 0);
  for (int i = 1; i <= 5; ++i) {
    db::Database::Transaction t(desk);
    EXPECT_EQ(desk.scalar("EXECUTE PROCEDURE LOGIN_FAILED(?)", {cashier}).toInt(), i);
    t.commit();
  }
  stored = desk.first("SELECT PSW, LOCKED_S FROM LOGIN_PASSWORD(?)", {cashier});
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->toString("PSW").isEmpty());
  EXPECT_GT(stored->toInt("LOCKED_S"), 0);
}
