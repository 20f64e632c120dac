// The employee and desk rules on a real embedded demo database: renumbering carries every
// record and never gives two employees one number, also when two desks renumber at once; an
// employee at work keeps its number and row; a password is stored only as the login's hash;
// new keys skip the rows a fresh station was given with explicit keys.
#include <gtest/gtest.h>

#include "db/database.h"
#include "money/journal.h"
#include "money/staff.h"
#include "shift/password.h"
#include "tests/support/test_db.h"

namespace {

constexpr int kPetrenko = 1;
constexpr int kKoval = 2;

class StaffTest : public ::testing::Test {
 protected:
  // The two connections open the same database file and stand for two desks. The hasher is
  // installed again for each test because one test clears it.
  void SetUp() override {
    path = testsupport::freshDatabase(db::DbKind::Station, true);
    a.open(path, testsupport::testCredentials());
    b.open(path, testsupport::testCredentials());
    money::setPasswordHasher([](const QString& t) { return shift::hashPassword(t); });
  }
  // One record of every kind a renumbering moves, for `cashier` at desk 2.
  void records(int cashier) {
    a.exec("EXECUTE PROCEDURE INS_Z_OTCH(?, 2)", {cashier});
    for (const QString& t : money::EmployeeRecordTables())
      if (t != "Z_OTCH")
        a.exec(QStringLiteral("INSERT INTO %1 (CASHIER, CHECKOUT) VALUES (?, 2)").arg(t),
               {cashier});
  }
  // The table name is put into the SQL text. The tests pass names only from
  // `EmployeeRecordTables`.
  int count(const QString& table, int cashier) {
    return a
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CASHIER = ?").arg(table), {cashier})
        .toInt();
  }
  int employees() { return a.scalar("SELECT COUNT(*) FROM CASHIER").toInt(); }
  QString path;
  db::Database a{"deskA"}, b{"deskB"};
};

// The employee count stays the same and the old key is gone, so the renumbering moves the row
// instead of copying it. Each record table then holds one row under the new key and none under the
// old one.
TEST_F(StaffTest, RenumberingCarriesEveryRecordAndLeavesNoPlaceholder) {
  records(kKoval);
  const int before = employees();
  const int key = money::RenumberEmployee(a, kKoval);
  EXPECT_GT(key, 3) << "the generator's first values belong to the demo's employees";
  EXPECT_EQ(employees(), before);
  EXPECT_FALSE(a.first("SELECT 1 FROM CASHIER WHERE CASHIER = ?", {kKoval}));
  EXPECT_EQ(a.scalar("SELECT NAME FROM CASHIER WHERE CASHIER = ?", {key}).toString(),
            QStringLiteral("Коваль Андрій Петрович"));
  for (const QString& t : money::EmployeeRecordTables()) {
    EXPECT_EQ(count(t, kKoval), 0) << t.toStdString();
    EXPECT_EQ(count(t, key), 1) << t.toStdString();
  }
}

// The one-second lock timeout makes desk A's blocked attempt fail instead of waiting.
// `RenumberEmployeeIn` works inside B's open transaction.
TEST_F(StaffTest, TwoDesksRenumberingAtOnceNeverShareANumber) {
  records(kKoval);
  records(kPetrenko);
  a.setLockTimeout(1);
  // Desk B is renumbering Коваль and has not committed yet.
  b.begin();
  const int byB = money::RenumberEmployeeIn(b, kKoval);
  // Desk A renumbering Петренко meanwhile gets a number of its own.
  const int byA = money::RenumberEmployee(a, kPetrenko);
  EXPECT_NE(byA, byB);
  // Desk A renumbering Коваль too must wait for B and give up without a trace.
  EXPECT_THROW(money::RenumberEmployee(a, kKoval), db::Error);
  // After B commits, key 2 no longer exists, so A's retry is a refusal rather than a lock error.
  // The checks that follow find one Коваль and no repeated key.
  b.commit();
  EXPECT_THROW(money::RenumberEmployee(a, kKoval), money::StaffRefusal) << "Коваль has moved";
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM CASHIER WHERE NAME STARTING WITH ?",
                     {QStringLiteral("Коваль")})
                .toInt(),
            1);
  EXPECT_EQ(a.scalar("SELECT COUNT(*) FROM (SELECT CASHIER FROM CASHIER GROUP BY CASHIER "
                     "HAVING COUNT(*) > 1)")
                .toInt(),
            0);
  for (const QString& t : money::EmployeeRecordTables()) {
    EXPECT_EQ(count(t, byB), 1) << t.toStdString();
    EXPECT_EQ(count(t, byA), 1) << t.toStdString();
  }
}

// IN_WORK 'T' blocks both renumbering and deletion. `ClearWork` must run before `DeleteEmployee`
// can remove the row.
TEST_F(StaffTest, AnEmployeeAtWorkIsNeitherRenumberedNorDeleted) {
  a.exec("UPDATE CASHIER SET IN_WORK = 'T', CHECKOUT = 1 WHERE CASHIER = ?", {kKoval});
  EXPECT_THROW(money::RenumberEmployee(a, kKoval), money::StaffRefusal);
  EXPECT_THROW(money::DeleteEmployee(a, kKoval), money::StaffRefusal);
  EXPECT_TRUE(a.first("SELECT 1 FROM CASHIER WHERE CASHIER = ?", {kKoval}));
  money::ClearWork(a, kKoval);
  money::DeleteEmployee(a, kKoval);
  EXPECT_FALSE(a.first("SELECT 1 FROM CASHIER WHERE CASHIER = ?", {kKoval}));
}

// CASHIER.PSW keeps only "*" and the hash goes to CASHIER_SECRET. A mismatched pair, a blank pair
// and a missing hasher are each refused, and the stored hash stays unchanged.
TEST_F(StaffTest, APasswordIsStoredOnlyAsTheLoginsHash) {
  money::SetEmployeePassword(a, kKoval, "s3cret-Pw", "s3cret-Pw");
  EXPECT_EQ(a.scalar("SELECT PSW FROM CASHIER WHERE CASHIER = ?", {kKoval}).toString(), "*");
  const QString stored =
      a.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", {kKoval}).toString();
  EXPECT_TRUE(shift::isPasswordHash(stored));
  EXPECT_FALSE(stored.contains("s3cret"));
  EXPECT_EQ(shift::checkPassword(stored, "s3cret-Pw"), shift::PasswordCheck::Right);
  const auto row = money::Employee(a, kKoval);
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->hasPassword);

  struct Case {
    QString typed, again;
  };
  for (const Case& c : {Case{"one", "two"}, Case{"  ", "  "}}) {
    EXPECT_THROW(money::SetEmployeePassword(a, kKoval, c.typed, c.again), money::StaffRefusal);
    EXPECT_EQ(a.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", {kKoval}).toString(),
              stored);
  }
  // Without the login's hash nothing is stored at all.
  money::setPasswordHasher({});
  EXPECT_THROW(money::SetEmployeePassword(a, kKoval, "x", "x"), money::StaffRefusal);
  EXPECT_EQ(a.scalar("SELECT PSW FROM CASHIER_SECRET WHERE CASHIER = ?", {kKoval}).toString(),
            stored);
}

// Names are trimmed and blank names are refused. Among the numbers "102" is refused, " 555 " is
// stored trimmed and an empty number is accepted. `buh` set on the accepted saves persists.
TEST_F(StaffTest, NewKeysSkipTakenOnesAndNamesAndNumbersAreChecked) {
  const int employee = money::AddEmployee(a, QStringLiteral("  Новенька Ірина  "));
  EXPECT_GT(employee, 3);
  const int desk = money::AddDesk(a, QStringLiteral("Каса 3"));
  EXPECT_GT(desk, 2);
  EXPECT_THROW(money::AddEmployee(a, "   "), money::StaffRefusal);
  EXPECT_THROW(money::AddDesk(a, ""), money::StaffRefusal);

  auto row = *money::Employee(a, employee);
  EXPECT_EQ(row.name, QStringLiteral("Новенька Ірина"));
  struct Case {
    QString nomer;
    bool accepted;
  };
  for (const Case& c : {Case{"102", false}, Case{" 555 ", true}, Case{"", true}}) {
    row.nomer = c.nomer;
    row.buh = true;
    if (c.accepted) {
      money::SaveEmployee(a, row);
      EXPECT_EQ(money::Employee(a, employee)->nomer, c.nomer.trimmed());
    } else {
      EXPECT_THROW(money::SaveEmployee(a, row), money::StaffRefusal) << c.nomer.toStdString();
    }
  }
  EXPECT_TRUE(money::Employee(a, employee)->buh);
}

// `ToggleFired` returns true when it dismisses and false when it brings back. The search ignores
// case, and "%" matches nothing, so it is not taken as a wildcard. "ко" matches both employees,
// and the filter decides which one is listed.
TEST_F(StaffTest, SearchAndDismissal) {
  struct Case {
    QString search;
    money::EmployeeFilter filter;
    std::vector<int> expected;
  };
  EXPECT_TRUE(money::ToggleFired(a, kPetrenko));
  const std::vector<Case> cases = {
      {QStringLiteral("ОЛЕНА"), money::EmployeeFilter::Working, {}},
      {QStringLiteral("олена"), money::EmployeeFilter::All, {kPetrenko}},
      {QStringLiteral("ко"), money::EmployeeFilter::Working, {kKoval}},
      {QStringLiteral("ко"), money::EmployeeFilter::Fired, {kPetrenko}},
      {QStringLiteral("%"), money::EmployeeFilter::All, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (const auto& e : money::Employees(a, c.search, c.filter)) got.push_back(e.cashier);
    EXPECT_EQ(got, c.expected) << c.search.toStdString();
  }
  EXPECT_FALSE(money::ToggleFired(a, kPetrenko));
  EXPECT_EQ(money::Employees(a, "", money::EmployeeFilter::Working).size(), 3u);
}

}  // namespace
