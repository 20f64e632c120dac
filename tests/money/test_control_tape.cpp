// The daily log's money lines read back (lines of today and lines written before the ticket's
// key was added), and the gaps in the register's numbers on a tape.
#include <gtest/gtest.h>

#include "desk/money_log.h"
#include "money/control_tape.h"
#include "money/period_report.h"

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

// The gaps in a period's receipt numbers: a number more than one past the previous is
// reported; cash moved in and out (kind 7) is not part of the sequence.
TEST(PeriodReport, ReceiptGaps) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> rows;  // receipt, kind
    std::vector<int> gaps;
  };
  const Case cases[] = {
      {"no rows", {}, {}},
      {"consecutive", {{40, 1}, {41, 1}, {42, 5}}, {}},
      {"41 then 43", {{41, 1}, {43, 1}}, {43}},
      {"kind 7 skipped", {{41, 1}, {0, 7}, {42, 1}, {99, 7}, {45, 3}}, {45}},
      {"two gaps", {{10, 1}, {12, 2}, {13, 1}, {20, 4}}, {12, 20}},
  };
  for (const Case& c : cases) {
    std::vector<money::ZReportRow> rows;
    for (auto [check, kind] : c.rows) rows.push_back({check, 100, {}, {}, kind, 0, {}, 0});
    EXPECT_EQ(money::ZReportGaps(rows), c.gaps) << c.what;
  }
}

// The totals in kopecks and the title built from them.
TEST(PeriodReport, TotalsAndTitle) {
  auto row = [](int kind, base::Kopecks summa, base::Kopecks dop = 0) {
    return money::ZReportRow{0, summa, {}, {}, kind, dop, {}, 0};
  };
  const std::vector<money::ZReportRow> rows = {
      row(1, 12050), row(1, 10000), row(5, -8000, 7000),  // a ticket taken back for 70.00
      row(6, -1500), row(6, 2500),                        // station service: back counts
      row(7, 50000),                                      // cash in: not revenue
      row(3, 300),   row(4, 200),   row(3, -300),        row(10, -400, 400),  // baggage taken back
  };
  const money::ZReportTotals t = money::ZReportSums(rows);
  EXPECT_EQ(t.revenue, 12050 + 10000 - 8000 - 1500 + 300 + 200 - 300 - 400);
  EXPECT_EQ(t.tickets, 2);
  EXPECT_EQ(t.returnsCount, 2);
  EXPECT_EQ(t.returnsSum, 7000 + 1500);
  EXPECT_EQ(t.baggageBackCount, 1);
  EXPECT_EQ(t.baggageBackSum, 400);
  EXPECT_EQ(t.receiptsCount, 2);
  EXPECT_EQ(t.receiptsBackCount, 1);
  EXPECT_EQ(t.receiptsBackSum, 300);
  EXPECT_EQ(money::ZReportTitle(t),
            QStringLiteral("Выторг ") + QString("123.50").rightJustified(15) +
                QStringLiteral(" Продано билетов 2 Принято билетов 2 на сумму") +
                QString("85.00").rightJustified(15) +
                QStringLiteral(" Принято доп багажей 1 на сумму") +
                QString("4.00").rightJustified(15) +
                QStringLiteral(" Квитанций выдано 1 Квитанций принято 1 на сумму ") +
                QString("3.00").rightJustified(15));
  EXPECT_EQ(money::FindReceipt({row(1, 1)}, 0), 0);
  EXPECT_EQ(money::FindReceipt({row(1, 1)}, 5), -1);
}
