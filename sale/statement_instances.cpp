// The statement's instance-level pieces: the lists of instances by date, the counts per
// cashier, the instance's journal, a ticket's baggage extras, and the deletion of instances.
// The ticket-level reads and corrections are in statement.cpp.
//
// Deleting an instance deletes its tickets with it, so it is kept to instances whose tickets
// stand for no money: a seat hold or a booking nobody paid for. A sale without a register
// (no receipt number) is money taken all the same, and one with the number still 0 may be
// printing at that moment. This holds for one instance (Ctrl+F8) and for the page
// "Ведомости" alike.
#include <QRegularExpression>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/named_rows.h"
#include "desk/rights.h"
#include "money/journal.h"
#include "sale/statement.h"
#include "trips/instances.h"

namespace sale {

namespace {

// The rows an instance may lose with it: holds and unpaid bookings without any receipt.
const char* const kStandsForNoMoney =
    "(COALESCE(T.CHECK_INF, 0) = 0 AND T.RECONCILE IS NULL AND T.BUYOUT_PREV IS NULL AND "
    "((T.BLK IS NOT NULL AND T.BLK <> 'F') OR "
    "(COALESCE(T.PREV_TICKET_KOD, 0) <> 0 AND COALESCE(T.PREV_TICKET, 0) NOT IN (3, 7))))";

QString saleRefusal(int cruiseWork, int ticket) {
  return QStringLiteral(" Ведомость %1 содержит проданный билет %2. Удаление невозможно ")
      .arg(cruiseWork)
      .arg(ticket);
}

// The instance range the dispatcher's bulk deletion takes for a date condition.
trips::InstanceRange rangeOf(const InstanceDates& d) {
  trips::InstanceRange r;
  switch (d.kind) {
    case InstanceDates::Before:
      r.to = d.date.addDays(-1);
      break;
    case InstanceDates::After:
      r.from = d.date.addDays(1);
      break;
    case InstanceDates::Between:
      r.from = d.date;
      r.to = d.date2;
      break;
  }
  return r;
}

QString datesText(const InstanceDates& d) {
  const QString f = QStringLiteral("dd.MM.yyyy");
  switch (d.kind) {
    case InstanceDates::Before:
      return QStringLiteral("до %1").arg(d.date.toString(f));
    case InstanceDates::After:
      return QStringLiteral("после %1").arg(d.date.toString(f));
    case InstanceDates::Between:
      return QStringLiteral("%1 - %2").arg(d.date.toString(f), d.date2.toString(f));
  }
  return {};
}

}  // namespace

std::optional<QList<int>> ParseDeskList(const QString& text) {
  QList<int> out;
  const QString t = text.simplified().remove(' ');
  if (t.isEmpty()) return out;
  static const QRegularExpression shape(QStringLiteral("^[0-9]+(,[0-9]+)*$"));
  if (!shape.match(t).hasMatch()) return std::nullopt;
  for (const QString& item : t.split(',')) {
    bool ok = false;
    const int n = item.toInt(&ok);
    if (!ok) return std::nullopt;
    out << n;
  }
  return out;
}

std::vector<std::pair<int, QString>> StatementBook::stationsNamed(const QString& text,
                                                                  bool fragment) {
  return desk::RowsNamed(db(), desk::NamedDirectory::Station, text, fragment);
}

QString StatementBook::stationName(int station) {
  return db().scalar("SELECT NAME FROM STATION WHERE STATION = ?", {station}).toString().trimmed();
}

int StatementBook::findOrRollInstance(const QString& nomer, const QDate& date) {
  const QVariant trip = db().scalar("SELECT CRUISE FROM CRUISE WHERE NOMER = ?", {nomer.trimmed()});
  if (trip.isNull()) return 0;
  if (const int cw = trips::FindCruise_Work(db(), trip.toInt(), date)) return cw;
  // The schedule decides: a trip that does not run that day gets no instance.
  try {
    trips::RollCruise_Work(db(), trip.toInt(), 1, date, trips::TripSettings::read(db()));
    if (db().inTransaction()) db().commit();
  } catch (const db::Error&) {
    // Another desk may have made the instance meanwhile (one per trip and date): its row
    // answers for both.
    if (const int other = trips::FindCruise_Work(db(), trip.toInt(), date)) return other;
    throw;
  }
  return trips::FindCruise_Work(db(), trip.toInt(), date);
}

int StatementBook::tripInstance(int trip, const QDate& date, bool create) {
  if (const int cw = trips::FindCruise_Work(db(), trip, date)) return cw;
  if (!create) return 0;
  // Another desk's instance of the same trip and date, made meanwhile, answers too.
  const int cw = trips::FindOrCreateCruise_Work(db(), trip, date, trips::TripSettings::read(db()));
  if (db().inTransaction()) db().commit();
  return cw;
}

std::vector<StatementInstance> StatementBook::instancesOfDate(const QDate& date) {
  std::vector<StatementInstance> out;
  for (const db::Row& r : db().query(
           "SELECT CRUISE_WORK FROM CRUISE_WORK WHERE DAT = ? ORDER BY TIME_DEP_FACT, CRUISE_WORK",
           {date}))
    if (auto i = instance(r.toInt("CRUISE_WORK"))) out.push_back(std::move(*i));
  return out;
}

std::vector<StatementInstance> StatementBook::instancesBy(const InstanceDates& d) {
  QString where;
  db::Params params;
  switch (d.kind) {
    case InstanceDates::Before:
      where = QStringLiteral("DAT < ?");
      params << d.date;
      break;
    case InstanceDates::After:
      where = QStringLiteral("DAT > ?");
      params << d.date;
      break;
    case InstanceDates::Between:
      where = QStringLiteral("DAT BETWEEN ? AND ?");
      params << d.date << d.date2;
      break;
  }
  std::vector<StatementInstance> out;
  for (const db::Row& r : db().query(
           "SELECT CRUISE_WORK FROM CRUISE_WORK WHERE " + where + " ORDER BY DAT, CRUISE_WORK",
           params))
    if (auto i = instance(r.toInt("CRUISE_WORK"))) out.push_back(std::move(*i));
  return out;
}

std::vector<CashierCount> StatementBook::cashierCounts(int cruiseWork) {
  std::vector<CashierCount> out;
  for (const db::Row& r :
       db().query("SELECT T.CASHIER, MAX(C.NAME) AS NAME, COUNT(*) AS N FROM TICKET T "
                  "LEFT JOIN CASHIER C ON C.CASHIER = T.CASHIER "
                  "WHERE T.CHECK_INF > 0 AND T.CRUISE_WORK = ? "
                  "AND (T.RET_TICKET = 0 OR T.RET_TICKET IS NULL) AND T.SEAT > 0 "
                  "GROUP BY T.CASHIER ORDER BY T.CASHIER",
                  {cruiseWork}))
    out.push_back({r.toInt("CASHIER"), r.toString("NAME"), r.toInt("N")});
  return out;
}

std::vector<InstanceJournalLine> StatementBook::instanceJournal(int cruiseWork) {
  std::vector<InstanceJournalLine> out;
  for (const db::Row& r :
       db().query("SELECT B.DAT, B.CASHIER, C.NAME, B.INF FROM CRUISE_WORK_BOOK B "
                  "LEFT JOIN CASHIER C ON C.CASHIER = B.CASHIER WHERE B.CRUISE_WORK = ? "
                  "ORDER BY B.DAT, B.CRUISE_WORK_BOOK",
                  {cruiseWork}))
    out.push_back({r.toDateTime("DAT"), r.toInt("CASHIER"), r.toString("NAME"), r.toString("INF")});
  return out;
}

std::vector<BaggageExtra> StatementBook::baggageExtras(int ticket) {
  std::vector<BaggageExtra> out;
  for (const db::Row& r : db().query(
           "SELECT TICKET_DOP, KOL, CHECK_INF, DAT, SUMMA, STATION, CHECKOUT FROM TICKET_DOP "
           "WHERE TICKET = ? AND KOD = 1 ORDER BY DAT, TICKET_DOP",
           {ticket})) {
    BaggageExtra b;
    b.ticketDop = r.toInt("TICKET_DOP");
    b.ticket = ticket;
    b.kol = r.toInt("KOL");
    b.checkInf = r.toInt("CHECK_INF");
    b.dat = r.toDateTime("DAT");
    b.summa = base::moneyKopecks(r.toDouble("SUMMA"));
    b.station = r.toInt("STATION");
    b.checkout = r.toInt("CHECKOUT");
    // STATION holds the selling station's network code.
    if (b.station == 0)
      b.stationName = QStringLiteral("текущая");
    else
      b.stationName =
          db().scalar("SELECT NAME FROM STATION WHERE KOD = ?", {desk::StationKodText(b.station)})
              .toString();
    if (b.stationName.isEmpty()) b.stationName = QString::number(b.station);
    out.push_back(std::move(b));
  }
  return out;
}

int StatementBook::firstSale(int cruiseWork) {
  return db()
      .scalar(QStringLiteral("SELECT FIRST 1 T.TICKET FROM TICKET T WHERE T.CRUISE_WORK = ? "
                             "AND NOT %1 ORDER BY T.TICKET")
                  .arg(QLatin1String(kStandsForNoMoney)),
              {cruiseWork})
      .toInt();
}

bool StatementBook::deleteInstance(int cruiseWork) {
  auto& msg = base::messages();
  // Deleting statements is for a station that does not register its money.
  if (cruiseWork <= 0 || dm_.RegisterInUse()) return false;
  if (!mayAdminister(QStringLiteral("удаление ведомости %1").arg(cruiseWork))) return false;
  // What refuses the deletion; looked at before the question and again under the lock.
  auto refusalOf = [&]() -> QString {
    if (trips::HoldsRegisteredMoney(db(), cruiseWork))
      return trips::registeredMoneyRefusal(cruiseWork);
    if (const int sale = firstSale(cruiseWork); sale > 0) return saleRefusal(cruiseWork, sale);
    return {};
  };
  QString refusal;
  try {
    refusal = refusalOf();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при удалении ведомости "), e);
    return false;
  }
  auto refuse = [&] {
    dm_.WriteLog(refusal.trimmed(), dm_.CurCheckOut);
    msg.showMessage(refusal);
    return false;
  };
  if (!refusal.isEmpty()) return refuse();
  if (!msg.askYesNo(QStringLiteral("Информация о ведомости будет удалена "), false)) return false;
  try {
    trips::setCruiseWorkDelActive(db(), false);
    {
      db::Database::Transaction tx(db());
      // The instance row is locked as every seat procedure locks it, so no desk sells on it
      // between the look and the deletion.
      const auto row = db().first(
          "SELECT CRUISE_WORK, CRUISE, DAT FROM CRUISE_WORK WHERE CRUISE_WORK = ? WITH LOCK",
          {cruiseWork});
      if (!row) {
        refusal = QStringLiteral(" Отсутствует информация о ведомости ");
      } else if (refusal = refusalOf(); refusal.isEmpty()) {
        trips::DelCruise_Work(db(), cruiseWork);
        const QString nomer =
            db().scalar("SELECT NOMER FROM CRUISE WHERE CRUISE = ?", {row->toInt("CRUISE")})
                .toString()
                .trimmed();
        journal(0, 0,
                QStringLiteral("Удалена ведомость %1 рейс %2 дата %3")
                    .arg(cruiseWork)
                    .arg(nomer, row->toDate("DAT").toString(QStringLiteral("dd.MM.yyyy"))));
        tx.commit();
      }
    }
    trips::setCruiseWorkDelActive(db(), true);
  } catch (const db::Error& e) {
    try {
      trips::setCruiseWorkDelActive(db(), true);
    } catch (const db::Error& again) {
      // A session variable of this connection only: it ends with the connection.
      dm_.WriteLog(QStringLiteral("Триггер CRUISE_WORK_DEL не включен: ") + again.text(),
                   dm_.CurCheckOut);
    }
    showDbError(QStringLiteral("Ошибка при удалении ведомости "), e);
    return false;
  }
  if (!refusal.isEmpty()) return refuse();
  msg.showMessage(QStringLiteral("Информация удалена "));
  return true;
}

int StatementBook::deleteInstances(const InstanceDates& d) {
  auto& msg = base::messages();
  if (!mayAdminister(QStringLiteral("удаление ведомостей %1").arg(datesText(d)))) return -1;
  // A sale on any of them refuses the lot, as it refuses Ctrl+F8 (registered money is
  // refused by the deletion itself).
  try {
    for (const StatementInstance& i : instancesBy(d))
      if (const int sale = firstSale(i.cruiseWork); sale > 0) {
        const QString refusal = saleRefusal(i.cruiseWork, sale);
        dm_.WriteLog(refusal.trimmed(), dm_.CurCheckOut);
        msg.showMessage(refusal);
        return -1;
      }
  } catch (const db::Error& e) {
    showDbError(QStringLiteral(" Ошибка при удалении ведомости "), e);
    return -1;
  }
  if (!msg.askYesNo(QStringLiteral("Ведомости будут удалены "), false)) return -1;
  // A desk may have sold on one of them while the question was open: each is looked at again
  // with its row locked, inside the deletion.
  QString lateRefusal;
  const int n = trips::DelCruise_Works(db(), rangeOf(d), {}, [&](int cruiseWork) {
    if (const int sale = firstSale(cruiseWork); sale > 0)
      lateRefusal = saleRefusal(cruiseWork, sale);
    return lateRefusal;
  });
  if (n < 0) {
    if (!lateRefusal.isEmpty()) dm_.WriteLog(lateRefusal.trimmed(), dm_.CurCheckOut);
    return -1;
  }
  if (!money::journalRetried(
          db(), dm_.CurCashier, dm_.CurCheckOut,
          {0, 0, QStringLiteral("Удалены ведомости %1: %2").arg(datesText(d)).arg(n), 0}))
    dm_.WriteLog(
        QStringLiteral("Удалены ведомости %1: %2, журнал не записан").arg(datesText(d)).arg(n),
        dm_.CurCheckOut);
  msg.showMessage(QStringLiteral(" Готово "));
  return n;
}

bool StatementBook::connectArchive(const QString& path) {
  db::Database& arc = dm_.DbArc;
  const QString location = path.trimmed();
  if (location.isEmpty()) {
    closeArchive();
    return false;
  }
  if (arc.isOpen() && arc.location() == location) return true;
  closeArchive();
  if (!dm_.MayConnect(location)) return false;
  try {
    arc.open(location, dm_.credentials);
  } catch (const db::Error& e) {
    dm_.WriteLog(QStringLiteral("База архива не подключена: ") + e.text(), dm_.CurCheckOut);
    return false;
  }
  return true;
}

void StatementBook::closeArchive() {
  if (dm_.DbArc.isOpen()) dm_.DbArc.close();
}

int StatementBook::archiveInstances(const std::vector<int>& cruiseWorks) {
  auto& msg = base::messages();
  db::Database& arc = dm_.DbArc;
  if (!arc.isOpen()) {
    msg.showMessage(QStringLiteral("База архива не подключена "));
    return -1;
  }
  if (cruiseWorks.empty()) {
    msg.showMessage(QStringLiteral("Отсутствует информация о ведомостях "));
    return -1;
  }
  if (!msg.askYesNo(QStringLiteral("Производить перенос информации в архив "), false)) return -1;
  int n = 0;
  try {
    db::Database::Transaction tx(arc);
    for (int cw : cruiseWorks) {
      // An instance keeps its key in the archive: it goes there once.
      if (arc.first("SELECT 1 FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw})) continue;
      const auto r = db().first(
          "SELECT W.CRUISE_WORK, W.CRUISE, W.BUS, W.DAT, W.SEAT, W.TIME_DEP, W.TIME_ARR, "
          "W.SEAT_ST, W.CLOSED, W.CARRIER, W.MARK_BUS, W.NOMER_BUS, W.FIO_DRIVER, "
          "W.TIME_DEP_FACT, W.STATUS, W.TRANSIT, W.DOP_SEAT, W.TICKET_SEL, W.TICKET_BRON, "
          "C.NOMER, K.NAME AS NCARRIER, K.KOD_REP, C.ROUTE, R.NAME AS NROUTE "
          "FROM CRUISE_WORK W LEFT JOIN CRUISE C ON C.CRUISE = W.CRUISE "
          "LEFT JOIN CARRIER K ON K.CARRIER = COALESCE(W.CARRIER, C.CARRIER) "
          "LEFT JOIN ROUTE R ON R.ROUTE = C.ROUTE WHERE W.CRUISE_WORK = ?",
          {cw});
      if (!r) continue;
      // The archive keeps no DATE or TIME: a time of day goes with the instance's date.
      const QDate date = r->toDate("DAT");
      auto at = [&](const char* column) {
        return r->isNull(column) ? db::nullDate() : QVariant(QDateTime(date, r->toTime(column)));
      };
      arc.exec(
          "INSERT INTO CRUISE_WORK (CRUISE_WORK, CRUISE, BUS, DAT, SEAT, TIME_DEP, TIME_ARR, "
          "SEAT_ST, CLOSED, CARRIER, MARK_BUS, NOMER_BUS, FIO_DRIVER, TIME_DEP_FACT, STATUS, "
          "TRANSIT, DOP_SEAT, TICKET_SEL, TICKET_BRON, NOMER, NCARRIER, KOD_CARRIER, ROUTE, "
          "NROUTE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {cw,
           r->value("CRUISE"),
           r->value("BUS"),
           QDateTime(date, QTime(0, 0)),
           r->value("SEAT"),
           at("TIME_DEP"),
           at("TIME_ARR"),
           r->value("SEAT_ST"),
           r->value("CLOSED"),
           r->value("CARRIER"),
           r->value("MARK_BUS"),
           r->value("NOMER_BUS"),
           r->value("FIO_DRIVER"),
           at("TIME_DEP_FACT"),
           r->value("STATUS"),
           r->value("TRANSIT"),
           r->value("DOP_SEAT"),
           r->value("TICKET_SEL"),
           r->value("TICKET_BRON"),
           r->value("NOMER"),
           r->value("NCARRIER"),
           r->value("KOD_REP"),
           r->value("ROUTE"),
           r->value("NROUTE")});
      ++n;
    }
    tx.commit();
  } catch (const db::Error& e) {
    showDbError(QStringLiteral("Ошибка при переносе информации в архив "), e);
    return -1;
  }
  msg.showMessage(QStringLiteral(" Готово "));
  return n;
}

}  // namespace sale
