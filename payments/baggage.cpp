/*
 * Sells extra baggage places for a ticket sold earlier. findTrip turns a trip number into a
 * BaggageTrip, price finds the instance and the ticket, checks the places against the limit and
 * works out the sum and VAT, and sell hands a SaleOperation to money::runOperation. The operation
 * writes the extra through INS_BAGGAGE_EXTRA with receipt number 0 and, while linked, a copy of it
 * in the home database. Once the register answers, confirm stamps the number, undo deletes rows
 * still pending, and markForReconciliation flags them. An offer must come from price before it is
 * passed to sell.
 */
#include "payments/baggage.h"

#include <QDebug>
#include <algorithm>

#include "desk/dmst.h"
#include "money/journal.h"
#include "money/registration.h"
#include "trips/tariffs.h"

namespace payments {

namespace {

const QString kNoTrip = QStringLiteral(" Данный рейс отсутствует ");
const QString kNoNomer = QStringLiteral(" Не указан номер рейса ");
const QString kNoInstance = QStringLiteral(" Ведомость не найдена ");
const QString kClosed = QStringLiteral(" Ведомость уже закрыта ");
const QString kBothClosed = QStringLiteral("Основная и дополнительная ведомость закрыты ");
const QString kNoCheck = QStringLiteral(" Необходимо указать номер чека ");
const QString kNotSold = QStringLiteral(" Данный билет не продавался ");
const QString kSoldOut = QStringLiteral(" По данному месту баг места проданы ");
const QString kNoPlaces = QStringLiteral(" Не указано к-во багажа ");
const QString kHomeCopyError =
    QStringLiteral(" Копия багажного билета не записана в базу своей станции ");
// The trip kind whose baggage carries VAT and is registered under tax number 1.
const QString kVatTripKind = QStringLiteral("ВНР");
// A trip of kVatTripKind is registered under kVatTax and any other trip under kPlainTax. The VAT
// line always uses kVatLineTax.
constexpr int kVatTax = 1;
constexpr int kPlainTax = 3;
constexpr int kVatLineTax = 2;
// The automation driver's line codes: the places' count is added to them.
constexpr int kBaggageLineCode = 736;
// Example: 2 places give line code 738 for the baggage and 739 for the VAT line.
constexpr int kVatLineCode = 737;

// Used both when the places asked for would pass the limit and when the database raises
// BAGGAGE_LIMIT.
QString limitText(int limit) {
  return QStringLiteral(" Не может быть больше ") + QString::number(limit) +
         QStringLiteral(" мест ");
}

// True only for a named user exception raised by the database with exactly this name; any other
// error kind gives false, even when the name matches.
bool isException(const db::Error& e, const char* name) {
  return e.kind() == db::ErrorKind::UserException && e.exceptionName() == QLatin1String(name);
}

}  // namespace

// The header lines are also the receipt's lines. There is one baggage item priced at sum under the
// trip's tax number, and a VAT item is added when vat is above zero. The whole total is paid
// either by card or in cash, never split between them.
fiscal::Receipt baggageReceipt(const BaggageOffer& o, PayKind kind, int desk) {
  fiscal::Receipt r;
  r.desk = desk;
  r.header << QStringLiteral("Билет багажный к чеку ") + QString::number(o.ticketCheckInf)
           << QStringLiteral("Рейс ") + o.trip.nomer << o.trip.routeName
           << QStringLiteral("Дата и время отправления ")
           << o.instanceDate.toString(QStringLiteral("dd.MM.yy")) + ' ' +
                  o.timeDept.toString(QStringLiteral("HH:mm"))
           << QStringLiteral("Место ") + o.seatText;
  r.lines = r.header;
  r.items.push_back({QStringLiteral("Багаж x ") + QString::number(o.places), o.sum,
                     o.trip.taxNumber, 1, QStringLiteral("Багаж ") + QString::number(o.places),
                     kBaggageLineCode + o.places});
  // price leaves vat at 0 for any trip that is not of kVatTripKind, so such a receipt has only the
  // baggage item.
  if (o.vat > 0)
    r.items.push_back({QStringLiteral("НДС"), o.vat, kVatLineTax, 1, QStringLiteral("НДС "),
                       kVatLineCode + o.places});
  // One rule for every receipt of the desk: what is paid by card is card money, so the
  // register's cash and the period's cash figures agree.
  (kind == PayKind::Bank ? r.card : r.cash) = o.total();
  return r;
}

QString amountDueText(const BaggageOffer& o) {
  // The total is in kopecks and is shown in main units: a total of 15050 is passed as 150.5.
  return QStringLiteral("Сумма к оплате ") + base::moneyField(double(o.total()) / 100.0, 15);
}

// The sale of the places as a money operation. Linked, the skeleton's database is the home
// one (journal rows, the copy); the other station's row is written on its own connection.
class Baggage::SaleOperation : public money::Operation {
 public:
  // The offer is copied into the operation, while the Baggage and the BaggageSale are held by
  // reference. sell keeps both on its own stack for as long as the operation runs.
  SaleOperation(Baggage& b, const BaggageOffer& o, PayKind kind, int terminal, BaggageSale& out)
      : b_(b), db_(b.dm_.DbStation), o_(o), kind_(kind), terminal_(terminal), out_(out) {}

  // While linked, db_ (DbStation) is the other station's database and DbCousin is the home one.
  bool remote() const { return b_.remoteCode_ != 0; }

  // The extra is written in its own committed transaction. While linked, cashier and desk go as 0
  // together with the report code; at home the report code is 0. A database exception becomes a
  // refusal and returns false, so nothing is printed. When linked, the home copy must also be
  // written, otherwise the whole sale is withdrawn.
  bool record() override {
    desk::TDmSt& dm = b_.dm_;
    try {
      db::Database::Transaction t(db_);
      const auto row =
          db_.first("EXECUTE PROCEDURE INS_BAGGAGE_EXTRA(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {o_.ticket, o_.places, b_.limit(), base::kopecksText(o_.sum).toDouble(),
                     base::kopecksText(o_.vat).toDouble(), remote() ? 0 : dm.CurCashier,
                     remote() ? 0 : dm.CurCheckOut, remote() ? dm.ReportCode : 0, terminal_, 0});
      // A missing result row leaves extra at 0, and that falls through to the kNotSold refusal
      // below.
      out_.extra = row ? row->toInt("RTICKET_DOP") : 0;
      t.commit();
    } catch (const db::Error& e) {
      out_.message = refusal(e);
      return false;
    }
    if (out_.extra <= 0) {
      out_.message = kNotSold;
      return false;
    }
    if (!remote()) return true;
    QString error;
    // writeHomeCopy is attempted up to kWriteAttempts times on the home connection; error receives
    // the failure text for the log.
    if (money::retried(
            dm.DbCousin, [&] { writeHomeCopy(); }, money::kWriteAttempts, &error))
      return true;
    // Without its copy at home the money would not count in this cashier's period: the
    // other station's row goes again, nothing is printed.
    dm.WriteLog(kHomeCopyError + error, dm.CurCheckOut);
    // homeCopy is reset so that nothing later touches a home row that was never written.
    out_.homeCopy = 0;
    // The station's row is deleted only while it is still pending. If the delete fails, the row is
    // left and a warning is written; the sale is refused either way.
    if (!money::retried(db_, [&] { deletePending(db_, out_.extra); }))
      qWarning() << "pending baggage extra" << out_.extra << "stays at the linked station";
    out_.message = kHomeCopyError;
    out_.extra = 0;
    return false;
  }

  QString logText() const override {
    using money::logPiece;
    QString text = logPiece(QStringLiteral("Ведомость"), QString::number(o_.cruiseWork)) +
                   logPiece(QStringLiteral("Место"), o_.seatText) +
                   logPiece(QStringLiteral("Рейс"), o_.trip.nomer) +
                   logPiece(QStringLiteral("К чеку"), QString::number(o_.ticketCheckInf)) +
                   logPiece(QStringLiteral("Отправление"),
                            o_.instanceDate.toString(QStringLiteral("dd.MM.yy")) + ' ' +
                                o_.timeDept.toString(QStringLiteral("HH:mm"))) +
                   logPiece(QStringLiteral("Багаж"), base::kopecksText(o_.sum));
    // The other station's code and its extra key appear in the log only while linked.
    if (remote())
      text += logPiece(QStringLiteral("Станция"), QString::number(b_.remoteCode_)) +
              logPiece(QStringLiteral("Багаж станции"), QString::number(out_.extra));
    return text;
  }
  int logCode() const override { return kBaggageLogCode; }
  // The desk is always this desk's CurCheckOut, even while linked.
  fiscal::Receipt receipt() const override { return baggageReceipt(o_, kind_, b_.dm_.CurCheckOut); }

  // The condition also matches a row already carrying this number, so a repeated confirm with the
  // same number still changes one row. The home copy is updated by its key alone.
  void confirm(int number) override {
    money::requireOneRow(
        db_.exec("UPDATE TICKET_DOP SET CHECK_INF = ? WHERE (TICKET_DOP = ?) AND "
                 "(CHECK_INF = 0 OR CHECK_INF = ?)",
                 {number, out_.extra, number}));
    if (remote())
      money::requireOneRow(b_.dm_.DbCousin.exec(
          "UPDATE TICKET_DOP SET CHECK_INF = ? WHERE TICKET_DOP = ?", {number, out_.homeCopy}));
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Чек %1 не записан в багаж %2 билета %3")
        .arg(number)
        .arg(out_.extra)
        .arg(o_.ticket);
  }
  QString goneText(int number) const override {
    return QStringLiteral("Чек %1 багаж %2 удален: билет %3 мест %4 %5")
        .arg(number)
        .arg(out_.extra)
        .arg(o_.ticket)
        .arg(o_.places)
        .arg(base::kopecksText(o_.total()));
  }
  // deletePending skips keys of 0 or below. This makes undo do nothing at home after a failed copy
  // and nothing at all when the extra was never written.
  void undo() override {
    deletePending(db_, out_.extra);
    if (remote()) deletePending(b_.dm_.DbCousin, out_.homeCopy);
  }
  QString undoText() const override {
    return QStringLiteral("Удалить багаж %1 билета %2").arg(out_.extra).arg(o_.ticket);
  }
  // Once RECONCILE is 'T', deletePending no longer removes the row, so a later undo keeps it.
  void markForReconciliation() override {
    db_.exec("UPDATE TICKET_DOP SET RECONCILE = 'T' WHERE TICKET_DOP = ?", {out_.extra});
    if (remote())
      b_.dm_.DbCousin.exec("UPDATE TICKET_DOP SET RECONCILE = 'T' WHERE TICKET_DOP = ?",
                           {out_.homeCopy});
  }
  // While linked the text names the home copy; at home it names the extra itself.
  QString reconcileText() const override {
    return QStringLiteral("Сверить багаж %1 билета %2 на сумму %3")
        .arg(remote() ? out_.homeCopy : out_.extra)
        .arg(o_.ticket)
        .arg(base::kopecksText(o_.total()));
  }

 private:
  // Only rows with no receipt number (CHECK_INF 0) and no reconciliation mark are deleted.
  static void deletePending(db::Database& db, int key) {
    if (key <= 0) return;
    db.exec(
        "DELETE FROM TICKET_DOP WHERE (TICKET_DOP = ?) AND (CHECK_INF = 0) AND "
        "(RECONCILE IS NULL)",
        {key});
  }

  // Sold-out and limit exceptions get their own texts, with the limit as it stands now. The three
  // ticket exceptions all become kNotSold, and any other error keeps the database's text.
  QString refusal(const db::Error& e) const {
    if (isException(e, "BAGGAGE_SOLD_OUT")) return kSoldOut;
    if (isException(e, "BAGGAGE_LIMIT")) return limitText(b_.limit());
    if (isException(e, "TICKET_MISSING") || isException(e, "TICKET_RETURNED") ||
        isException(e, "TICKET_NOT_SOLD"))
      return kNotSold;
    return e.text();
  }

  // The copy at home: what the extra was bought for, found again by the codes of the
  // stations and the carrier, since keys differ between databases.
  void writeHomeCopy() {
    desk::TDmSt& dm = b_.dm_;
    db::Database& home = dm.DbCousin;
    // This throws db::Error, so the retry in record counts it as a failed attempt.
    if (!home.isOpen() || !dm.LinkedToRemote())
      throw db::Error(QStringLiteral("the home database is not open beside the remote one"));
    // The ticket is read on the station connection. Its sale details are copied into the home
    // row's columns, because its key means nothing in the home database.
    const auto t = db_.first(
        "SELECT FROM_ST, TO_ST, STATION, CHECK_INF, SEAT, DAT, CUR_DAT FROM TICKET "
        "WHERE TICKET = ?",
        {o_.ticket});
    if (!t) throw db::Error(QStringLiteral("the ticket is gone"));
    const auto route = db_.first(
        "SELECT ROUTE.NAME AS NAME, ROUTE.NOMER_MNST AS NOMER_MNST, CRUISE.NOMER AS NOMER "
        "FROM CRUISE_WORK, CRUISE, ROUTE WHERE (CRUISE_WORK.CRUISE = CRUISE.CRUISE) AND "
        "(CRUISE.ROUTE = ROUTE.ROUTE) AND (CRUISE_WORK.CRUISE_WORK = ?)",
        {o_.cruiseWork});
    const int mnst = route ? route->toInt("NOMER_MNST") : 0;
    const int from = t->toInt("FROM_ST"), to = t->toInt("TO_ST");
    // Example: seat "12", trip "105", route "A-B", stations X and Y, NOMER_MNST 3 give
    // "12/105/A-B/X-Y/3". Without a route row the result is "12//X-Y". The text is cut to 200
    // characters when written.
    QString inf =
        o_.seatText + '/' +
        (route ? route->toString("NOMER").trimmed() + '/' + route->toString("NAME").trimmed()
               : QString()) +
        '/' + dm.GetStationName(from).trimmed() + '-' + dm.GetStationName(to).trimmed();
    if (mnst >= 1) inf += '/' + QString::number(mnst);
    const int carrier =
        db_.scalar(
               "SELECT CARRIER.KOD_REP FROM CARRIER, CRUISE_WORK WHERE (CRUISE_WORK.CARRIER = "
               "CARRIER.CARRIER) AND (CRUISE_WORK.CRUISE_WORK = ?)",
               {o_.cruiseWork})
            .toInt();
    // The key is drawn only once. A retried attempt reuses it, and UPDATE OR INSERT ... MATCHING
    // overwrites the same row instead of adding a second one.
    if (out_.homeCopy == 0) out_.homeCopy = static_cast<int>(home.generator("TICKET_DOP"));
    home.exec(
        "UPDATE OR INSERT INTO TICKET_DOP (TICKET_DOP, KOD, SUMMA, KOL, CASHIER, CHECKOUT, "
        "CHECK_INF, STATION, TICKET_DOP_ST, TICKET_ST, DAT_CW, REMOTE_INF, CARRIER_ST, "
        "FROM_ST_KOD, TO_ST_KOD, STATION_SEL, CHECK_INF_SEL, NOMER_MNST, SEAT_R, DAT_SEL, "
        "CUR_DAT_SEL, NOMER_CRUISE, CRUISE_WORK_BG, TERMINAL, NDS_BAG) "
        "VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "MATCHING (TICKET_DOP)",
        {out_.homeCopy,
         kBaggageExtraKind,
         base::kopecksText(o_.sum).toDouble(),
         o_.places,
         dm.CurCashier,
         dm.CurCheckOut,
         b_.remoteCode_,
         out_.extra,
         o_.ticket,
         o_.instanceDate,
         inf.left(200),
         carrier,
         dm.GetStationKod(from),
         dm.GetStationKod(to),
         t->value("STATION"),
         t->toInt("CHECK_INF"),
         mnst,
         t->toInt("SEAT"),
         t->value("DAT"),
         t->value("CUR_DAT"),
         o_.trip.nomer,
         o_.closed && o_.document >= 1 ? o_.document : 0,
         terminal_,
         base::kopecksText(o_.vat).toDouble()});
  }

  Baggage& b_;
  db::Database& db_;
  // A copy, so changes the caller makes to its offer after sell do not reach the operation.
  BaggageOffer o_;
  PayKind kind_;
  int terminal_;
  // Filled in as the operation runs; confirm, undo and the texts read extra and homeCopy from it.
  BaggageSale& out_;
};

Baggage::Baggage(desk::TDmSt& dm, fiscal::Register& reg, int remoteCode)
    : dm_(dm), reg_(reg), remoteCode_(remoteCode) {}

// A setting of 0 or below falls back to the default: unset, it gives 2.
int Baggage::limit() const {
  // While linked the settings row is the other station's: its limit applies to its tickets.
  const int l = dm_.QSetting.typed().kolBaggage;
  return l > 0 ? l : kDefaultBaggageLimit;
}

// message must not be null. A blank number is refused without a query. When several trips share
// the number, the one with the lowest CRUISE is taken.
std::optional<BaggageTrip> Baggage::findTrip(const QString& nomer, QString* message) {
  BaggageTrip t;
  t.nomer = nomer.trimmed();
  if (t.nomer.isEmpty()) {
    *message = kNoNomer;
    return std::nullopt;
  }
  try {
    const auto row = dm_.DbStation.first(
        "SELECT C.CRUISE, C.VID, R.NAME FROM CRUISE C LEFT JOIN ROUTE R ON R.ROUTE = C.ROUTE "
        "WHERE C.NOMER = ? ORDER BY C.CRUISE",
        {t.nomer});
    if (!row || row->toInt("CRUISE") <= 0) {
      *message = kNoTrip;
      return std::nullopt;
    }
    t.trip = row->toInt("CRUISE");
    t.kind = row->toString("VID").trimmed();
    t.taxNumber = t.kind == kVatTripKind ? kVatTax : kPlainTax;
    t.routeName = row->toString("NAME").trimmed();
    return t;
  } catch (const db::Error& e) {
    *message = e.text();
    return std::nullopt;
  }
}

// Checks run in this order: instance, closed, receipt number, places, ticket, limit. For a closed
// instance while linked, RET_CRUISE_WORK_BG is called and committed before the receipt number and
// places are checked.
std::optional<BaggageOffer> Baggage::price(const BaggageTrip& trip, const BaggageQuery& q,
                                           QString* message) {
  db::Database& db = dm_.DbStation;
  BaggageOffer o;
  o.trip = trip;
  auto refuse = [&](const QString& text) -> std::optional<BaggageOffer> {
    *message = text;
    return std::nullopt;
  };
  try {
    // The instance is found by trip and date; the first row found is used.
    const auto cw = db.first(
        "SELECT CRUISE_WORK, CLOSED, DAT, TIME_DEP, TIME_DEP_FACT, FIO_DRIVER, BUL, NOMER_BUS "
        "FROM CRUISE_WORK WHERE (CRUISE = ?) AND (DAT = ?)",
        {trip.trip, q.date});
    if (!cw) return refuse(kNoInstance);
    o.cruiseWork = cw->toInt("CRUISE_WORK");
    o.instanceDate = cw->toDate("DAT");
    if (cw->flag("CLOSED")) {
      // At home a closed instance is refused outright.
      if (remoteCode_ == 0) return refuse(kClosed);
      // A closed instance of the other station goes on the home database's supplementary
      // baggage document.
      db::Database& home = dm_.HomeBase();
      db::Database::Transaction t(home);
      const auto doc =
          home.first("EXECUTE PROCEDURE RET_CRUISE_WORK_BG(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {dm_.QSetting.toInt("KOD_REPORT"), o.cruiseWork, trip.nomer, cw->value("DAT"),
                      cw->value("TIME_DEP"), cw->value("TIME_DEP_FACT"), cw->value("FIO_DRIVER"),
                      cw->value("BUL"), cw->value("NOMER_BUS")});
      t.commit();
      o.document = doc ? doc->toInt("RCRUISE_WORK_BG") : 0;
      o.closed = true;
      if (o.document <= 0) return refuse(kBothClosed);
    }
    if (q.checkInf.trimmed().isEmpty()) return refuse(kNoCheck);
    if (q.places <= 0) return refuse(kNoPlaces);

    // Tickets with a nonzero RET_TICKET or PREV_TICKET_KOD, or a negative BAGGAGE, are left out. A
    // receipt number that is not a number is read as 0 and refused below.
    QString sql = QStringLiteral(
        "SELECT * FROM TICKET WHERE (CRUISE_WORK = ?) AND (CHECK_INF = ?) AND "
        "((RET_TICKET = 0) OR (RET_TICKET IS NULL)) AND "
        "((PREV_TICKET_KOD = 0) OR (PREV_TICKET_KOD IS NULL)) AND "
        "((BAGGAGE IS NULL) OR (BAGGAGE >= 0))");
    db::Params params{o.cruiseWork, q.checkInf.trimmed().toInt()};
    // With no seat given, the first ticket of the receipt is taken.
    if (!q.seat.trimmed().isEmpty()) {
      sql += QStringLiteral(" AND (SEAT = ?)");
      params << q.seat.trimmed().toInt();
    }
    const auto ticket = db.first(sql, params);
    if (!ticket || q.checkInf.trimmed().toInt() <= 0) return refuse(kNotSold);
    o.ticket = ticket->toInt("TICKET");
    o.ticketCheckInf = ticket->toInt("CHECK_INF");
    o.ticketSeat = ticket->toInt("SEAT");
    o.timeDept = ticket->isNull("TIME_DEPT") ? QTime() : ticket->toTime("TIME_DEPT");

    // The limit counts the places already bought as extras with the ones asked for now.
    const int l = limit();
    // Example with a limit of 2: if the ticket has BAGGAGE 1 and one place was bought earlier, 1+1
    // reaches 2 and the answer is sold out. If BAGGAGE is 0 with no extras and 3 places are asked
    // for, 0+0+3 exceeds 2 and the limit text is given. Extras that appear in RET_TICKET are not
    // counted.
    const int own = std::max(0, ticket->toInt("BAGGAGE"));
    const int extras =
        db.scalar(
              "SELECT COALESCE(SUM(D.KOL), 0) FROM TICKET_DOP D WHERE (D.TICKET = ?) AND "
              "(D.KOD = ?) AND NOT EXISTS (SELECT 1 FROM RET_TICKET R "
              "WHERE R.TICKET_DOP = D.TICKET_DOP)",
              {o.ticket, kBaggageExtraKind})
            .toInt();
    if (own + extras >= l) return refuse(kSoldOut);
    if (own + extras + q.places > l) return refuse(limitText(l));
    o.places = q.places;

    const desk::StationSettings& s = dm_.QSetting.typed();
    // The fare is SUM_DISCOUNT when it is nonzero, otherwise PRICE.
    const double fare = ticket->toDouble("SUM_DISCOUNT") != 0 ? ticket->toDouble("SUM_DISCOUNT")
                                                              : ticket->toDouble("PRICE");
    double perPlace = 0;
    // A positive fixed sumBg setting wins. Otherwise the ticket's rate is either a percent of the
    // fare, so 10 percent of 500 gives profitRound(50), or a flat amount per place.
    if (s.sumBg && *s.sumBg > 0) {
      perPlace = *s.sumBg;
    } else {
      const auto rate = trips::BaggageRateOf(db, o.ticket);
      const trips::BaggageRate r = rate.value_or(trips::BaggageRate{});
      perPlace = r.percent ? base::profitRound(r.rate / 100.0 * fare) : r.rate;
    }
    o.sum = base::moneyKopecks(perPlace) * o.places;
    // Example: with a sum of 10000, bagProc 50 and nds 20, 50% of 100.00 is 50, and 20% of that
    // gives VAT moneyKopecks(10).
    if (trip.kind == kVatTripKind)
      o.vat = base::moneyKopecks(s.nds / 100.0 * (s.bagProc / 100.0 * double(o.sum) / 100.0));

    // A hidden-seat setting with a text replaces the seat. Otherwise the typed seat is shown, or
    // the found ticket's seat when none was typed.
    const bool hidden = s.hideSeat && s.infSeat;
    o.seatText = hidden                       ? s.infSeat->trimmed()
                 : q.seat.trimmed().isEmpty() ? QString::number(o.ticketSeat)
                                              : q.seat.trimmed();
    return o;
  } catch (const db::Error& e) {
    return refuse(e.text());
  }
}

BaggageSale Baggage::sell(const BaggageOffer& offer, PayKind kind, int terminal) {
  BaggageSale out;
  // A terminal number is passed only for card payment; cash gives 0.
  SaleOperation op(*this, offer, kind, kind == PayKind::Bank ? terminal : 0, out);
  const money::Desk here = money::deskOf(dm_, reg_);
  // Receipts print on this desk's register whatever the station connection points at, and
  // the journal and the copy are the home database's.
  const money::Desk desk{dm_.HomeBase(), reg_,          here.cashier,
                         here.checkout,  here.writeLog, dm_.RegisterInUse()};
  out.result = money::runOperation(desk, op);
  return out;
}

}  // namespace payments
