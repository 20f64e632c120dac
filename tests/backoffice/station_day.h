#pragma once
// A station's day of money operations written straight into a station database, for the
// duplication tests and its benchmark: tickets sold, some of them returned (the ticket row
// changed, a return row written), extras, fees and cash moves, in the proportions of a busy
// day (per ten operations: six tickets, one return, one extra, one fee, one cash move).

#include <QString>

#include "db/database.h"

namespace testsupport {

struct StationDay {
  int tickets = 0, returns = 0, extras = 0, fees = 0, cash = 0;
  // Rows written (a return also changes its ticket's row).
  int rows() const { return tickets + returns + extras + fees + cash; }
};

// Writes `operations` operations in one transaction. Throws db::Error.
inline StationDay WriteStationDay(db::Database& station, int operations, int cashier = 10,
                                  int desk = 1) {
  StationDay day;
  db::Database::Transaction tr(station);
  int lastTicket = 0;
  for (int i = 0; i < operations; ++i) {
    const int kind = i % 10;
    const double price = 100 + (i % 37) * 2.5;
    if (kind < 6 || lastTicket == 0) {
      lastTicket = station
                       .scalar(
                           "INSERT INTO TICKET (CRUISE_WORK, SEAT, PRICE, ITOGO, CASHIER, "
                           "CHECKOUT, CHECK_INF, FIO) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                           "RETURNING TICKET",
                           {1 + i / 40, 1 + i % 40, price, price, cashier, desk, 1000 + i,
                            QStringLiteral("Пасажир %1").arg(i)})
                       .toInt();
      ++day.tickets;
    } else if (kind == 6) {
      const int ret =
          station
              .scalar(
                  "INSERT INTO RET_TICKET (TICKET, CHECK_INF, CASHIER, CHECKOUT, ITOGO, PRICE) "
                  "VALUES (?, ?, ?, ?, ?, ?) RETURNING RET_TICKET",
                  {lastTicket, 1000 + i, cashier, desk, price, price})
              .toInt();
      station.exec("UPDATE TICKET SET RET_TICKET = ?, SUM_RET_TICKET = ? WHERE TICKET = ?",
                   {ret, price, lastTicket});
      ++day.returns;
    } else if (kind == 7) {
      station.exec("INSERT INTO TICKET_DOP (TICKET, KOD, SUMMA, KOL) VALUES (?, 1, ?, 1)",
                   {lastTicket, 20.0});
      ++day.extras;
    } else if (kind == 8) {
      station.exec(
          "INSERT INTO DUES (CASHIER, CHECKOUT, SERVICE, INF_SERVICE, SUMMA, CHECK_INF) "
          "VALUES (?, ?, 1, ?, ?, ?)",
          {cashier, desk, QStringLiteral("Сбор"), 15.0, 1000 + i});
      ++day.fees;
    } else {
      station.exec(
          "INSERT INTO IN_MONEY (CASHIER, CHECKOUT, INF, SUMMA, CHECK_INF) "
          "VALUES (?, ?, ?, ?, ?)",
          {cashier, desk, QStringLiteral("Внос"), 500.0, 1000 + i});
      ++day.cash;
    }
  }
  tr.commit();
  return day;
}

}  // namespace testsupport
