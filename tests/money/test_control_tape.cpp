// The daily log's money lines read back (lines of today and lines written before the ticket's
// key was added), and the gaps in the register's numbers on a tape.
#include <gtest/gtest.h>

#include "desk/money_log.h"
#include "money/control_tape.h"

TEST(MoneyLog, LinesReadBack) {
  struct Case {
    const char* what;
    const char* line;
    bool money;
    int key, last, code;
  };
  const Case cases[] = {
      {"a sale of today",
       "13.12.2026 10:01:02>-> >Ведомость:5>Место:3>Рейс:101>Билет:77>Последний чек:41>Код:1", true,
       77, 41, 1},
      {"a sale written before the key",
       "01.02.2026 09:00:00>-> >Ведомость:5>Место:3"
       ">Последний чек:12>Код:1",
       true, 0, 12, 1},
      {"a station service",
       "13.12.2026 10:05:00>-> >Маршрут:А-Б>Сумма:150.00>Последний чек:42>Код:6", true, 0, 42, 6},
      {"a debug-mode line without a number", "13.12.2026 10:05:00>-> >Сбор:1.00>Код:8", true, 0, -1,
       8},
      {"a plain line", "13.12.2026 10:05:00>-> Система готова к работе ", false, 0, 0, 0},
      {"a line cut short", "13.12.2026 10:05:00>-> >Ведомость:5>Последний ч", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto l = desk::parseMoneyLogLine(QString::fromUtf8(c.line));
    ASSERT_EQ(l.has_value(), c.money) << c.what;
    if (!l) continue;
    EXPECT_EQ(l->key, c.key) << c.what;
    EXPECT_EQ(l->lastCheckNo, c.last) << c.what;
    EXPECT_EQ(l->code, c.code) << c.what;
    EXPECT_TRUE(l->written.isValid()) << c.what;
  }
  const auto sale = desk::parseMoneyLogLine(QString::fromUtf8(cases[0].line));
  EXPECT_EQ(sale->piece(QStringLiteral("Рейс")), QStringLiteral("101"));
  EXPECT_EQ(sale->stamp, QStringLiteral("13.12.2026 10:01:02"));
  // What the writer writes, the reader reads.
  const QDateTime when(QDate(2026, 12, 13), QTime(8, 9, 10));
  const auto back = desk::parseMoneyLogLine(
      QString::fromUtf8(
          desk::formatLogLine(when, QStringLiteral(">А:1>Билет:9>Последний чек:3>Код:11")))
          .trimmed());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->written, when);
  EXPECT_EQ(back->key, 9);
  EXPECT_EQ(back->code, 11);
}

TEST(ControlTape, GapsInTheRegistersNumbers) {
  auto tape = [](std::vector<int> numbers) {
    money::ControlTape t;
    for (int n : numbers) {
      money::TapeRow r;
      r.line.lastCheckNo = n;
      r.line.code = 1;
      t.rows.push_back(r);
    }
    return t;
  };
  EXPECT_TRUE(money::MissingReceipts(tape({40, 41, 42, 43})).empty());
  EXPECT_EQ(money::MissingReceipts(tape({40, 41, 43, 44})), std::vector<int>{43});
  // A line without a number stops the check.
  EXPECT_TRUE(money::MissingReceipts(tape({40, -1, 47})).empty());
  EXPECT_EQ(money::tapeOperationName(6), QStringLiteral("Автостанционные услуги (+)"));
  EXPECT_EQ(money::tapeOperationName(99), QStringLiteral("Отсутствует информация"));
}
