// The sale of one ticket on the money-operation skeleton: its checks, its record, what confirming,
// undoing and keeping it for reconciliation mean, the recount and the next seat. It stays one
// file (some 850 lines) because each of those steps reads and writes the same Sale
// state; the receipt (ticket_receipt.cpp), the copy at home of a sale made for another station
// (ticket_home_copy.cpp), the figures after a sale (ticket_figures.cpp) and the annulment
// (annulment.cpp) live apart.
#include "sale/ticket_issue.h"

#include <QDebug>
#include <QSettings>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "money/journal.h"
#include "money/operation.h"
#include "money/zperiod.h"
#include "sale/sale_flow.h"
#include "sale/ticket_sale.h"
#include "sale/unfinished_sales.h"
#include "trips/instances.h"
#include "trips/seats.h"

namespace sale {

namespace {

const QString kSeatSold = QStringLiteral(" Данное место продано ");
const QString kPrintError = QStringLiteral(" Ошибка при печати чека ");
const QString kClosed = QStringLiteral(" Ведомость уже закрыта ");
const QString kAllSold = QStringLiteral("Все билеты проданы ");
const QString kRecordError = QStringLiteral("Произошла ошибка при печати билета ");
const QString kStatementError = QStringLiteral("Ошибка при записе в ведомость билетов ");
const QString kFree = QStringLiteral("Свободное");

// The daily log's code of a sale, and of a buy-out of a booking.
constexpr int kSaleLogCode = 1;
constexpr int kBuyOutLogCode = 10;

// BLK of a booked row claimed by a desk whose buy-out receipt is printing: the seat stays the
// booking's, no other desk finds or claims it, and an unregistered receipt gives it back.
const QString kClaimed = QStringLiteral("B");
const QString kBookingGone = QStringLiteral(" Бронь уже выкуплена или выкупается другой кассой ");
const QString kNotBooked = QStringLiteral("Данное место не забронировано ");

// BUYOUT_PREV of a bought-out booking: its former kind and code ("5/123").
QString buyoutPrev(int kind, int code) {
  return QString::number(kind) + QLatin1Char('/') + QString::number(code);
}

// A new ticket through INS_TICKET and what INS_TICKET does not take (taxes, terminal,
// passenger), as one statement.
// clang-format off
const QString kNewTicket = QStringLiteral(
    "EXECUTE BLOCK (ICW INTEGER = ?, ISEAT INTEGER = ?, IPRICE DECIMAL(18,2) = ?, "
    "  IST_TAKE DECIMAL(18,2) = ?, IKOMISSION DECIMAL(18,2) = ?, IBAGGAGE SMALLINT = ?, "
    "  IPRICE_BAG DECIMAL(18,2) = ?, IDISCOUNT SMALLINT = ?, IDOC_DISCOUNT VARCHAR(80) = ?, "
    "  ISUM_DISCOUNT DECIMAL(18,2) = ?, IITOGO DECIMAL(18,2) = ?, ITO_ST INTEGER = ?, "
    "  ICASHIER INTEGER = ?, ICHECKOUT INTEGER = ?, ITIME_DEP TIME = ?, ITIME_ARR TIME = ?, "
    "  IFROM_ST INTEGER = ?, INDS TYPE OF COLUMN TICKET.NDS = ?, "
    "  INDS_BAG TYPE OF COLUMN TICKET.NDS_BAG = ?, ITERMINAL TYPE OF COLUMN TICKET.TERMINAL = ?, "
    "  IDOC TYPE OF COLUMN TICKET.DOC = ?, IFIO TYPE OF COLUMN TICKET.FIO = ?, "
    "  IINF_DOC TYPE OF COLUMN TICKET.INF_DOC = ?, IBIRTH TYPE OF COLUMN TICKET.BIRTH = ?) "
    "RETURNS (RTICKET INTEGER) AS "
    "BEGIN "
    "  EXECUTE PROCEDURE INS_TICKET (:ICW, :ISEAT, :IPRICE, :IST_TAKE, :IKOMISSION, :IBAGGAGE, "
    "    :IPRICE_BAG, :IDISCOUNT, :IDOC_DISCOUNT, :ISUM_DISCOUNT, :IITOGO, :ITO_ST, :ICASHIER, "
    "    :ICHECKOUT, :ITIME_DEP, :ITIME_ARR, NULL, :IFROM_ST) RETURNING_VALUES :RTICKET; "
    "  UPDATE TICKET SET NDS = :INDS, NDS_BAG = :INDS_BAG, TERMINAL = :ITERMINAL, DOC = :IDOC, "
    "    FIO = :IFIO, INF_DOC = :IINF_DOC, BIRTH = :IBIRTH WHERE TICKET = :RTICKET; "
    "  SUSPEND; "
    "END");
// clang-format on

bool isSeatTaken(const db::Error& e) {
  return e.kind() == db::ErrorKind::UserException &&
         e.exceptionName() == QLatin1String("SEAT_TAKEN");
}
bool isDopSeatFull(const db::Error& e) {
  return e.kind() == db::ErrorKind::UserException &&
         e.exceptionName() == QLatin1String("DOP_SEAT_FULL");
}
// Another desk holds or has just changed the instance row (or held it past the lock
// time-out): the same statement in a fresh transaction sees what it did.
bool isLockConflict(const db::Error& e) {
  return e.kind() == db::ErrorKind::LockConflict || e.kind() == db::ErrorKind::LockTimeout;
}

QString money(double v) {
  return base::moneyText(v);
}

}  // namespace

// The sale as a money operation: the ticket is recorded first (it holds its seat while the
// receipt prints), then registered, then confirmed, undone or kept for reconciliation.
class TicketIssue::SaleOperation : public money::Operation {
 public:
  SaleOperation(TicketIssue& issue, Sale& s, SaleOutcome& out)
      : issue_(issue), db_(issue.dm_.DbStation), s_(s), out_(out) {}

  bool record() override { return issue_.recordTicket(s_, out_); }
  QString logText() const override {
    if (!s_.remote) return s_.logText;
    // The station sold for and its own key of the ticket, for the control tape and for
    // whoever follows the sale there.
    return s_.logText +
           money::logPiece(QStringLiteral("Станция"), QString::number(s_.r.remoteStation)) +
           money::logPiece(QStringLiteral("Билет станции"), QString::number(s_.ticket));
  }
  int logCode() const override { return s_.booking > 0 ? kBuyOutLogCode : kSaleLogCode; }
  fiscal::Receipt receipt() const override { return issue_.saleReceipt(s_); }
  bool readAgainWhenUnknown() const override { return true; }

  // Linked, the skeleton's transaction is the home database's (journal rows, the copy); the
  // remote row is written first on its own, by a statement that finds it again when tried
  // once more.
  void confirm(int number) override {
    if (s_.booking > 0) {
      // The claimed row becomes the sale; tried again, it finds the number it wrote.
      money::requireOneRow(issue_.fillBooking(
          s_,
          ", Z_OTCH = (SELECT RZ_OTCH FROM RET_Z_OTCH(?, ?)), BUYOUT_PREV = ?, CHECK_INF = ? "
          "WHERE (TICKET = ?) AND (SEAT = ?) AND ((BLK = 'B') OR (CHECK_INF = ?))",
          {issue_.dm_.CurCashier, issue_.dm_.CurCheckOut,
           buyoutPrev(s_.bookingKind, s_.r.bookingCode), number, s_.ticket, s_.seat, number}));
      issue_.foldIntoConfirm(s_, number);
      return;
    }
    if (!s_.remote) {
      money::requireOneRow(issue_.confirmNewTicket(s_, number));
      return;
    }
    db::Database& home = issue_.dm_.DbCousin;
    const int remoteRows = db_.exec(
        "UPDATE TICKET SET CHECK_INF = ? WHERE (TICKET = ?) AND (CHECK_INF = 0 OR CHECK_INF = ?)",
        {number, s_.ticket, number});
    money::requireOneRow(remoteRows);
    money::requireOneRow(
        home.exec("UPDATE TICKET SET CHECK_INF = ? WHERE TICKET = ?", {number, s_.homeTicket}));
  }
  // What the cashier's receipt says, for the journal (REPORT_ER.INF holds 100 characters).
  QString goneText(int number) const override {
    return QStringLiteral("Чек %1 билет %2 удален: вед %3 м %4 %5-%6 %7")
        .arg(number)
        .arg(s_.ticket)
        .arg(s_.r.cruiseWork)
        .arg(s_.seat)
        .arg(s_.departure)
        .arg(s_.r.destination)
        .arg(money(s_.total));
  }
  // The ticket comes back under its own key with its number, marked, when its seat is still
  // free on the stretch; otherwise the journal row is all that is left of it.
  void recreate(int number) override {
    // Another station's row is not written back from here: the money was taken all the
    // same, so the copy at home keeps the number, marked for the cashier to reconcile.
    if (s_.remote) {
      money::requireOneRow(issue_.dm_.DbCousin.exec(
          "UPDATE TICKET SET CHECK_INF = ?, RECONCILE = 'T' WHERE TICKET = ?",
          {number, s_.homeTicket}));
      return;
    }
    if (s_.booking > 0) {
      // The booked row is still there under its key (cancelled meanwhile, say): it takes its
      // seat back when the seat is free and carries the sale, marked.
      db_.first("EXECUTE PROCEDURE TAKE_SEAT(?, ?, ?, ?, ?)",
                {s_.r.cruiseWork, s_.seat, s_.departure, s_.r.destination, s_.ticket});
      money::requireOneRow(issue_.fillBooking(
          s_, ", SEAT = ?, BUYOUT_PREV = ?, CHECK_INF = ?, RECONCILE = 'T' WHERE TICKET = ?",
          {s_.seat, buyoutPrev(s_.bookingKind, s_.r.bookingCode), number, s_.ticket}));
      return;
    }
    const auto taken = db_.first("EXECUTE PROCEDURE TAKE_SEAT(?, ?, ?, ?, ?)",
                                 {s_.r.cruiseWork, s_.seat, s_.departure, s_.r.destination, 0});
    const int cashier = s_.remote ? 0 : issue_.dm_.CurCashier;
    db_.exec(
        "INSERT INTO TICKET (TICKET, CRUISE_WORK, SEAT, PRICE, ST_TAKE, KOMISSION, BAGGAGE, "
        "PRICE_BAG, DISCOUNT, DOC_DISCOUNT, SUM_DISCOUNT, ITOGO, NDS, NDS_BAG, TO_ST, CASHIER, "
        "CHECKOUT, TIME_DEPT, TIME_ARR, CHECK_INF, FROM_ST, DAT_CW, NOMER_CRUISE, TERMINAL, "
        "RECONCILE) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,'T')",
        {s_.ticket,
         s_.r.cruiseWork,
         s_.seat,
         s_.fare.fare,
         s_.fare.stTake,
         s_.fare.komission,
         s_.fare.baggage,
         s_.fare.priceBag,
         s_.fare.category,
         s_.r.information.trimmed(),
         s_.fare.discount,
         s_.total,
         s_.fare.nds,
         s_.fare.ndsBag,
         s_.r.destination,
         cashier,
         issue_.dm_.CurCheckOut,
         s_.r.timeDept,
         s_.r.timeArr,
         number,
         s_.departure,
         taken ? taken->value("RDAT") : db::nullDate(),
         taken ? taken->value("RNOMER") : db::nullString(),
         s_.r.terminalReceipt > 0 ? QVariant(s_.r.terminalReceipt) : QVariant(0)});
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Чек %1 не записан в билет %2").arg(number).arg(s_.ticket);
  }
  void undo() override {
    if (s_.booking > 0) {
      // Not registered: the row is the booking it was.
      db_.exec(
          "UPDATE TICKET SET BLK = ?, CLAIM_CHECKOUT = NULL WHERE (TICKET = ?) AND (BLK = 'B') AND "
          "(COALESCE(CHECK_INF, 0) = 0)",
          {s_.bookingBlk, s_.ticket});
      return;
    }
    if (s_.r.placeholder > 0) {
      // The group keeps its seat: the placeholder goes back to what it was.
      db_.exec("UPDATE TICKET SET BAGGAGE = -1, ITOGO = 0 WHERE TICKET = ? AND CHECK_INF = 0",
               {s_.ticket});
      return;
    }
    const QString sql = QStringLiteral(
        "DELETE FROM TICKET WHERE (TICKET = ?) AND (CHECK_INF = 0) AND "
        "((RECONCILE IS NULL) OR (RECONCILE <> 'T'))");
    db_.exec(sql, {s_.ticket});
    if (s_.remote) issue_.dm_.DbCousin.exec(sql, {s_.homeTicket});
  }
  QString undoText() const override {
    if (s_.booking > 0) return QStringLiteral("Вернуть бронь ") + QString::number(s_.ticket);
    return QStringLiteral("Удалить билет ") + QString::number(s_.ticket);
  }
  void markForReconciliation() override {
    if (s_.booking > 0) {
      // The passenger may hold the receipt: the row stands as the sale, kept for the cashier.
      issue_.fillBooking(s_,
                         ", BUYOUT_PREV = ?, RECONCILE = 'T' WHERE (TICKET = ?) AND (BLK = 'B')",
                         {buyoutPrev(s_.bookingKind, s_.r.bookingCode), s_.ticket});
      return;
    }
    db_.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {s_.ticket});
    if (s_.remote)
      issue_.dm_.DbCousin.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?",
                               {s_.homeTicket});
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить билет %1").arg(s_.ticket);
  }
  // Linked, the journal and the log line name the copy at home, which this desk settles.
  int journalTicket() const override { return s_.remote ? s_.homeTicket : s_.ticket; }

 private:
  TicketIssue& issue_;
  db::Database& db_;
  Sale& s_;
  SaleOutcome& out_;
};

TicketIssue::TicketIssue(desk::TDmSt& dm) : dm_(dm), reg_(dm.Fp) {
  const QString conf = dm_.local.workDir.isEmpty()
                           ? QStringLiteral("station.conf")
                           : dm_.local.workDir + QStringLiteral("/station.conf");
  QSettings ini(conf, QSettings::IniFormat);
  webSite = ini.value(QStringLiteral("receipt/site")).toString().trimmed();
}

void TicketIssue::show(SaleOutcome& out, const QString& text) {
  out.message = text;
  base::messages().showMessage(text);
}

QString TicketIssue::ReceiptSeatText(const QString& seatText, bool transit) const {
  if (dm_.QSetting.flag(QStringLiteral("HIDE_SEAT"))) {
    const QString inf = dm_.QSetting.str(QStringLiteral("INF_SEAT"));
    return dm_.QSetting.isNull(QStringLiteral("INF_SEAT")) ? QStringLiteral(" ") : inf;
  }
  if (transit) return kFree;
  const int n = seatText.trimmed().toInt();
  if (n == 0 || n == -99) return kFree;
  return seatText.trimmed();
}

// ---------------------------------------------------------------- confirmation

SaleOutcome TicketIssue::ConfirmSale(const SaleRequest& r, const QDateTime& now) {
  SaleOutcome out;
  db::Database& db = dm_.DbStation;
  Sale s(r);
  s.now = now;
  // Receipts print on this desk's register also while linked: its own settings row says.
  s.fiscal = dm_.RegisterInUse();
  s.remote = r.remoteStation != 0;
  s.departure = r.departure > 0 ? r.departure : dm_.QSetting.toInt(QStringLiteral("STATION"));

  try {
    // Whatever the window left open is committed before anything of the sale is written,
    // as the desk's one write transaction always was.
    if (db.inTransaction()) db.commit();
    if (r.cruiseWork > 0) {
      // The row the receipt takes the carrier from says as well whether the instance closed.
      s.instance = db.first(
          "SELECT W.CLOSED, W.CARRIER, W.DOP_SEAT, W.TRANSIT, C.NAME, C.PHONE, C.ADRES, "
          "C.KOD_REP FROM CRUISE_WORK W LEFT JOIN CARRIER C ON C.CARRIER = W.CARRIER "
          "WHERE W.CRUISE_WORK = ?",
          {r.cruiseWork});
      if (s.instance && s.instance->flag("CLOSED")) {
        show(out, kClosed);
        return out;
      }
    }
  } catch (const db::Error&) {
    show(out, kStatementError);
    return out;
  }

  if (!RecordSale(s, out)) {
    if (out.status == SaleStatus::SeatTaken || out.status == SaleStatus::Unknown ||
        out.status == SaleStatus::NotRegistered || out.bookingGone || out.fareChanged)
      return out;
    SaleFailed(s, out);
    return out;
  }

  // The sale stands from here on; what follows only brings counts and figures up to date
  // (the next sale on the instance counts again, so a count that fails shows nothing).
  // Usually both went with the receipt number already (foldIntoConfirm).
  if (!s.recounted) trips::RecountSeatsRetried(db, r.cruiseWork);
  if (s.fiscal && !s.remote && s.ticket > 0 && !s.cashWritten) writeCashFigures(s.ticket);

  ++count_;
  sum_ += s.total;
  if (r.placeholder > 0) groupSum += s.total;
  out.status = SaleStatus::Sold;
  out.ticket = s.ticket;
  out.total = s.total;
  out.fare = s.fare;

  if (s.booking > 0)
    proposeNextBooked(s, out);
  else if (s.extra)
    out.resetWindow = true;
  else
    proposeNext(s, out);
  return out;
}

void TicketIssue::proposeNextBooked(const Sale& s, SaleOutcome& out) {
  try {
    // The next seat of the same booking, sold the same way; none left: the window starts again.
    const auto next = dm_.DbStation.first(
        "SELECT FIRST 1 SEAT FROM TICKET WHERE (CRUISE_WORK = ?) AND (PREV_TICKET_KOD = ?) "
        "AND (PREV_TICKET > 0) AND (SEAT > 0) AND ((BLK IS NULL) OR (BLK = 'F')) "
        "AND ((RET_TICKET = 0) OR (RET_TICKET IS NULL)) ORDER BY SEAT",
        {s.r.cruiseWork, s.r.bookingCode});
    if (!next) {
      out.resetWindow = true;
      return;
    }
    if (s.r.seatState)
      trips::RefreshSeatState(dm_.DbStation, *s.r.seatState, s.r.cruiseWork, s.departure,
                              s.r.destination, s.r.trip, SeatSettingsOf(dm_.QSetting.typed()));
    out.proposeSeat = true;
    out.nextSeat = next->toInt("SEAT");
  } catch (const db::Error&) {
    out.resetWindow = true;
  }
}

bool TicketIssue::findBookedRow(Sale& s, SaleOutcome& out) {
  const SaleRequest& r = s.r;
  bool numeric = false;
  const int typed = r.seatText.trimmed().toInt(&numeric);
  const int seat = typed < 0 ? -typed : typed;
  std::optional<db::Row> row;
  if (numeric && seat > 0 && r.remoteStation == 0)
    row = dm_.DbStation.first(
        "SELECT FIRST 1 TICKET, PREV_TICKET, BLK FROM TICKET WHERE (CRUISE_WORK = ?) AND "
        "(PREV_TICKET_KOD = ?) AND (SEAT = ?) AND (PREV_TICKET > 0) AND "
        "((RET_TICKET = 0) OR (RET_TICKET IS NULL))",
        {r.cruiseWork, r.bookingCode, seat});
  if (!row) {
    show(out, kNotBooked);
    return false;
  }
  s.booking = row->toInt("TICKET");
  s.bookingKind = row->toInt("PREV_TICKET");
  s.bookingBlk = row->value("BLK");
  return true;
}

int TicketIssue::fillBooking(const Sale& s, const QString& tail, const db::Params& tailParams) {
  const SaleRequest& r = s.r;
  db::Params p{s.now,
               s.now.date(),
               s.fare.fare,
               s.fare.stTake,
               s.fare.komission,
               s.total,
               s.fare.discount,
               s.fare.baggage,
               s.fare.priceBag,
               s.departure,
               r.destination,
               r.timeArr,
               r.timeDept,
               s.fare.category,
               r.information.trimmed(),
               r.terminalReceipt > 0 ? QVariant(r.terminalReceipt) : QVariant(0),
               s.fare.nds,
               s.fare.ndsBag,
               dm_.CurCashier,
               dm_.CurCheckOut,
               r.documentData.trimmed(),
               r.surname.trimmed(),
               r.documentName.trimmed(),
               r.birth.isValid() ? QVariant(r.birth) : db::nullDate(),
               r.benefit > 0 ? QVariant(r.benefit) : db::nullInt()};
  p.append(tailParams);
  return dm_.DbStation.exec(
      "UPDATE TICKET SET DAT = ?, CUR_DAT = ?, PRICE = ?, ST_TAKE = ?, KOMISSION = ?, ITOGO = ?, "
      "SUM_DISCOUNT = ?, BAGGAGE = ?, PRICE_BAG = ?, FROM_ST = ?, TO_ST = ?, TIME_ARR = ?, "
      "TIME_DEPT = ?, DISCOUNT = ?, DOC_DISCOUNT = ?, TERMINAL = ?, NDS = ?, NDS_BAG = ?, "
      "CASHIER = ?, CHECKOUT = ?, INF_DOC = ?, FIO = ?, DOC = ?, BIRTH = ?, INF_DISCOUNT = ?, "
      "PREV_TICKET = 0, PREV_TICKET_KOD = 0, BLK = NULL, CLAIM_CHECKOUT = NULL" +
          tail,
      p);
}

bool TicketIssue::claimBooking(Sale& s) {
  const SaleRequest& r = s.r;
  db::Database& db = dm_.DbStation;
  // The same gate as a sale: the instance locked, the seat free over the stretch but for the
  // booking itself. Then the row is claimed only while it is still this booking, free of any
  // hold: of two desks on one booking exactly one changes the row.
  db.first("EXECUTE PROCEDURE TAKE_SEAT(?, ?, ?, ?, ?)",
           {r.cruiseWork, s.seat, s.departure, r.destination, s.booking});
  const QString still = QStringLiteral(
      " WHERE (TICKET = ?) AND (CRUISE_WORK = ?) AND (SEAT = ?) AND (PREV_TICKET = ?) AND "
      "(PREV_TICKET_KOD = ?) AND ((BLK IS NULL) OR (BLK = 'F')) AND "
      "((RET_TICKET = 0) OR (RET_TICKET IS NULL))");
  const db::Params p{s.booking, r.cruiseWork, s.seat, s.bookingKind, r.bookingCode};
  if (s.fiscal) {
    db::Params claim{kClaimed, dm_.CurCheckOut};
    claim.append(p);
    return db.exec("UPDATE TICKET SET BLK = ?, CLAIM_CHECKOUT = ?" + still, claim) == 1;
  }
  // Without the register nothing prints: the row is the sale at once.
  return fillBooking(s, still, p) == 1;
}

void TicketIssue::proposeNext(const Sale& s, SaleOutcome& out) {
  try {
    trips::SeatState local;
    trips::SeatState& state = s.r.seatState ? *s.r.seatState : local;
    // The window's state was built for this trip choice: only its tickets are read again.
    const int next = trips::SuggestSeat(
        dm_.DbStation, state,
        {s.r.cruiseWork, s.departure, s.r.destination, s.r.trip, s.r.date, s.r.today, true},
        SeatSettingsOf(dm_.QSetting.typed()));
    out.nextSeat = next;
    if (out.status == SaleStatus::Sold && next == 0)
      out.resetWindow = true;
    else
      out.proposeSeat = true;
  } catch (const db::Error&) {
    out.resetWindow = true;
  }
}

bool TicketIssue::RecordSale(Sale& s, SaleOutcome& out) {
  const SaleRequest& r = s.r;
  db::Database& db = dm_.DbStation;
  try {
    // Checks.
    if (r.cruiseWork <= 0) {
      show(out, QStringLiteral(" Отсутствует информация о ведомости "));
      return false;
    }
    if (r.bookingCode > 0 && !findBookedRow(s, out)) return false;
    if (r.destination <= 0) {
      show(out, QStringLiteral("Не указана станция назначения "));
      return false;
    }
    if (r.seatText.trimmed().isEmpty()) {
      show(out, QStringLiteral("Отсутствует информация о месте "));
      return false;
    }
    if (r.amountText.trimmed().isEmpty()) {
      show(out, QStringLiteral("Отсутствует информация о цене "));
      return false;
    }
    if (r.information.trimmed().size() > TicketTextLimits::information ||
        r.surname.trimmed().size() > TicketTextLimits::surname ||
        r.documentName.trimmed().size() > TicketTextLimits::document ||
        r.documentData.trimmed().size() > TicketTextLimits::documentData) {
      show(out, QStringLiteral(" Слишком длинный текст в информации или данных пассажира "));
      return false;
    }
    bool numeric = false;
    const int typed = r.seatText.trimmed().toInt(&numeric);
    if (!numeric) {
      show(out, QStringLiteral("Отсутствует информация о месте "));
      return false;
    }
    s.extra = typed == 0;
    if (s.extra && r.trip.rfreedopSeat <= 0) {
      show(out, QStringLiteral(" Отсутствует место для продажи "));
      return false;
    }
    const int n = typed < 0 ? -typed : typed;

    // Whether the seat is still free is decided by INS_TICKET (TAKE_SEAT) under the
    // instance's lock; a seat sold meanwhile is refused there as " Данное место продано ".
    if (n > r.trip.rseat) {
      show(out, QStringLiteral(" Превышение допустимого к-ва мест "));
      return false;
    }

    if (!CalcFare(db, r.fareInput, FareSettings::from(dm_.QSetting.typed()), s.fare)) return false;
    s.total = s.fare.total();
    // The receipt is what the cashier saw and asked for: a fare that changed since it was
    // shown (a tariff edited meanwhile) is said and asked about, never printed silently.
    const std::optional<double> shown = base::parseMoney(r.amountText);
    if (!shown || base::moneyKopecks(*shown) != base::moneyKopecks(s.total)) {
      const bool agreed = base::messages().askYesNo(
          QStringLiteral(" Стоимость изменилась: было %1, стало %2. Продать за %2? ")
              .arg(r.amountText.trimmed(), money(s.total)),
          false);
      if (!agreed) {
        show(out, QStringLiteral(" Продажа отменена. Новая стоимость %1 ").arg(money(s.total)));
        out.fareChanged = true;
        out.fare = s.fare;
        out.total = s.total;
        return false;
      }
    }

    const std::optional<db::Row>& cw = s.instance;
    if (!cw) {
      show(out, QStringLiteral(" Отсутствует информация о ведомости "));
      return false;
    }
    if (cw->flag("CLOSED")) {
      show(out, kClosed);
      out.resetWindow = true;
      return false;
    }
    s.transit = r.transit || cw->flag("TRANSIT");
    s.carrier.name = cw->toString("NAME").trimmed();
    s.carrier.address = cw->toString("ADRES").trimmed();
    s.carrier.phone = cw->toString("PHONE").trimmed();
    s.carrier.kodRep = cw->toInt("KOD_REP");
    if (s.extra) {
      // Counted as the trip list counts them (INS_TICKET decides in the end).
      const auto extras =
          db.first("SELECT RDOP_SEAT, RDOP_SOLD FROM RET_DOP_SEAT(?)", {r.cruiseWork});
      if (!extras || extras->toInt("RDOP_SOLD") >= extras->toInt("RDOP_SEAT")) {
        show(out, kAllSold);
        return false;
      }
      s.seat = -99;
    } else {
      s.seat = n;
    }
    s.seatText = ReceiptSeatText(r.seatText, s.transit);
    // This station's name is in the settings already; only a sale from another departure
    // (remote mode) looks its name up.
    s.departureName =
        (s.departure == dm_.QSetting.toInt("STATION") && !dm_.QSetting.NStation.isEmpty()
             ? dm_.QSetting.NStation
             : dm_.GetStationName(s.departure))
            .trimmed();
    // Each piece is cleaned: a name with a line break or ">" must not split the line that
    // settles this sale after a crash. The skeleton adds ">Билет:<key>" once it is recorded.
    using money::logPiece;
    s.logText = logPiece(QStringLiteral("Ведомость"), QString::number(r.cruiseWork)) +
                logPiece(QStringLiteral("Место"), r.seatText.trimmed()) +
                logPiece(QStringLiteral("Рейс"), r.tripNomer.trimmed()) +
                logPiece(QStringLiteral("Отправление"), s.departureName) +
                logPiece(QStringLiteral("Назначение"), r.destinationText.trimmed()) +
                logPiece(QStringLiteral("Отправление"), s.departureText(QStringLiteral("  "))) +
                logPiece(QStringLiteral("Перевозчик"), s.carrier.name) +
                logPiece(QStringLiteral("Усл пер"), money(s.fare.fare)) +
                logPiece(QStringLiteral("Багаж"), money(s.fare.priceBag)) +
                logPiece(QStringLiteral("Ст сбор"), money(s.fare.stTake)) +
                logPiece(QStringLiteral("Пред прод"), money(s.fare.komission));
  } catch (const db::Error&) {
    if (db.inTransaction()) db.rollback();
    show(out, kRecordError);
    return false;
  }

  // The ticket, its receipt and the decision (money/operation.h).
  SaleOperation op(*this, s, out);
  const money::Desk here = money::deskOf(dm_, reg_);
  // Linked, what the skeleton journals and settles belongs to this station's database.
  const money::Desk desk{homeDb(), reg_, here.cashier, here.checkout, here.writeLog, s.fiscal};
  const money::Result res = money::runOperation(desk, op);
  if (!res.recorded) return false;
  if (!res.printed) {
    show(out, QStringLiteral(" Печатаю "));
    last_ = {s.ticket, r.cruiseWork, 0, r.terminalReceipt, s.total, s.now, false, s.homeTicket};
    return true;
  }
  lastCheckNo_ = res.lastCheckNo;
  newCheckNo_ = res.newCheckNo;
  if (res.outcome == money::Outcome::Unknown) {
    keepForReconciliation(s, out);
    return false;
  }
  if (res.outcome == money::Outcome::NotRegistered) {
    notRegistered(s, out);
    return false;
  }
  if (res.recordGone) {
    recordGone(s, out, res);
    return false;
  }
  registered(s, out, res);
  return true;
}

bool TicketIssue::recordTicket(Sale& s, SaleOutcome& out) {
  const SaleRequest& r = s.r;
  db::Database& db = dm_.DbStation;
  // Linked, the row is the other station's: no cashier or desk of its own, so none of its
  // desks takes it for theirs (STATION names who sold it).
  const int cashier = s.remote ? 0 : dm_.CurCashier;
  const int checkout = s.remote ? 0 : dm_.CurCheckOut;
  const QString docDiscount = r.information.trimmed();
  const QVariant birth = r.birth.isValid() ? QVariant(r.birth) : db::nullDate();
  const QVariant terminal = r.terminalReceipt > 0 ? QVariant(r.terminalReceipt) : QVariant(0);

  // Another desk selling on the same instance makes the lock wait and then conflict; the
  // sale is tried again in a fresh transaction, which then sees that desk's ticket.
  for (int attempt = 0;; ++attempt) {
    try {
      db::Database::Transaction t(db);
      if (r.placeholder > 0) {
        // The placeholder's seat passes the same gate as any sale's: the instance locked and
        // open, the seat inside the bus and free over the stretch but for the placeholder.
        const auto held =
            db.first("SELECT SEAT FROM TICKET WHERE TICKET = ? AND BAGGAGE = -1", {r.placeholder});
        if (!held) throw db::Error(QStringLiteral("the placeholder of the seat is gone"));
        db.first("EXECUTE PROCEDURE TAKE_SEAT(?, ?, ?, ?, ?)",
                 {r.cruiseWork, held->toInt("SEAT"), s.departure, r.destination, r.placeholder});
        const int rows = db.exec(
            "UPDATE TICKET SET CRUISE_WORK = ?, PRICE = ?, ST_TAKE = ?, KOMISSION = ?, "
            "BAGGAGE = ?, PRICE_BAG = ?, DISCOUNT = ?, DOC_DISCOUNT = ?, SUM_DISCOUNT = ?, "
            "ITOGO = ?, NDS = ?, NDS_BAG = ?, FROM_ST = ?, TO_ST = ?, CASHIER = ?, CHECKOUT = ?, "
            "TIME_DEPT = ?, TIME_ARR = ?, CHECK_INF = 0 WHERE TICKET = ? AND BAGGAGE = -1",
            {r.cruiseWork, s.fare.fare, s.fare.stTake, s.fare.komission, s.fare.baggage,
             s.fare.priceBag, s.fare.category, docDiscount, s.fare.discount, s.total, s.fare.nds,
             s.fare.ndsBag, s.departure, r.destination, cashier, checkout, r.timeDept, r.timeArr,
             r.placeholder});
        if (rows != 1) throw db::Error(QStringLiteral("the placeholder of the seat is gone"));
        s.ticket = r.placeholder;
      } else if (s.booking > 0) {
        if (!claimBooking(s)) {
          show(out, kBookingGone);
          out.bookingGone = true;
          out.resetWindow = true;
          return false;
        }
        // Everything of the sale is written with the receipt's number (or was just written).
        t.commit();
        s.ticket = s.booking;
        return true;
      } else {
        // The ticket and what INS_TICKET does not take go to the server as one statement: one
        // round trip less on every sale.
        const auto row = db.first(kNewTicket, {r.cruiseWork,
                                               s.seat,
                                               s.fare.fare,
                                               s.fare.stTake,
                                               s.fare.komission,
                                               s.fare.baggage,
                                               s.fare.priceBag,
                                               s.fare.category,
                                               docDiscount,
                                               s.fare.discount,
                                               s.total,
                                               r.destination,
                                               cashier,
                                               checkout,
                                               r.timeDept,
                                               r.timeArr,
                                               s.departure,
                                               s.fare.nds,
                                               s.fare.ndsBag,
                                               terminal,
                                               r.documentName.trimmed(),
                                               r.surname.trimmed(),
                                               r.documentData.trimmed(),
                                               birth});
        s.ticket = row ? row->toInt("RTICKET") : 0;
        if (s.ticket <= 0) throw db::Error(QStringLiteral("INS_TICKET returned no ticket"));
      }
      if (r.benefit > 0)
        db.exec("UPDATE TICKET SET INF_DISCOUNT = ? WHERE TICKET = ?", {r.benefit, s.ticket});
      if (s.remote)
        db.exec("UPDATE TICKET SET STATION = ? WHERE TICKET = ?", {dm_.ReportCode, s.ticket});
      // The placeholder's row takes the passenger and the terminal in a statement of its own.
      if (r.placeholder > 0)
        db.exec(
            "UPDATE TICKET SET NDS = ?, NDS_BAG = ?, TERMINAL = ?, DOC = ?, FIO = ?, INF_DOC = ?, "
            "BIRTH = ? WHERE TICKET = ?",
            {s.fare.nds, s.fare.ndsBag, terminal, r.documentName.trimmed(), r.surname.trimmed(),
             r.documentData.trimmed(), birth, s.ticket});
      t.commit();
      if (s.remote) return recordHomeCopy(s, out);
      return true;
    } catch (const db::Error& e) {
      s.ticket = 0;
      if (db.inTransaction()) db.rollback();
      if (isSeatTaken(e)) {
        show(out, kSeatSold);
        out.status = SaleStatus::SeatTaken;
        proposeNext(s, out);
        return false;
      }
      if (isDopSeatFull(e)) {
        show(out, kAllSold);
        return false;
      }
      if (e.kind() == db::ErrorKind::UserException &&
          e.exceptionName() == QLatin1String("INSTANCE_CLOSED")) {
        show(out, kClosed);
        out.resetWindow = true;
        return false;
      }
      if (e.kind() == db::ErrorKind::UserException &&
          e.exceptionName() == QLatin1String("SEAT_OUTSIDE_BUS")) {
        show(out, QStringLiteral(" Превышение допустимого к-ва мест "));
        return false;
      }
      if (isLockConflict(e)) {
        if (attempt + 1 < money::kWriteAttempts) continue;
        show(out, QStringLiteral(" Место продается другой кассой. Повторите попытку "));
        out.status = SaleStatus::SeatTaken;
        proposeNext(s, out);
        return false;
      }
      show(out, kRecordError);
      return false;
    }
  }
}

void TicketIssue::registered(Sale& s, SaleOutcome& out, const money::Result& res) {
  db::Database& db = dm_.DbStation;
  const int n1 = res.newCheckNo;
  // Registered: from here the ticket is a sale whatever else fails.
  out.checkInf = n1;
  last_ = {s.ticket, s.r.cruiseWork, n1, s.r.terminalReceipt, s.total, s.now, false, s.homeTicket};
  if (!res.confirmed)
    show(out, QStringLiteral(" Номер чека %1 не записан в билет %2 ").arg(n1).arg(s.ticket));
  // The window's seat state is rebuilt with the next proposed seat (proposeNext), or cleared
  // with the window.
  // The register period's last receipt number: the period the ticket joined when recorded
  // (written with the ticket's number unless that failed).
  if (!s.remote && !s.periodWritten) {
    money::retried(db, [&] {
      money::SetPeriodNumber(db, money::TicketPeriod(db, s.ticket, dm_.CurCashier, dm_.CurCheckOut),
                             n1);
    });
  } else if (dm_.DbCousin.isOpen()) {
    db::Database& home = dm_.DbCousin;
    money::retried(home, [&] {
      money::SetPeriodNumber(
          home, money::TicketPeriod(home, s.homeTicket, dm_.CurCashier, dm_.CurCheckOut), n1);
    });
  }
}

void TicketIssue::keepForReconciliation(Sale& s, SaleOutcome& out) {
  db::Database& db = dm_.DbStation;
  out.status = SaleStatus::Unknown;
  out.ticket = s.ticket;
  out.total = s.total;
  out.fare = s.fare;
  // It cannot be annulled: its receipt number is not known.
  last_ = {};
  show(
      out,
      QStringLiteral(" Неизвестно, напечатан ли чек. Билет %1 сохранен для сверки ").arg(s.ticket));
  trips::RecountSeatsRetried(db, s.r.cruiseWork);
  proposeNext(s, out);
}

void TicketIssue::recordGone(Sale& s, SaleOutcome& out, const money::Result& res) {
  // The receipt printed, but the ticket was removed (by another desk) before its number was
  // written: this is no sale the desk can stand by, nor one to annul. The journal holds the
  // number and the ticket; the ticket is back, marked, when its seat was still free.
  out.status = SaleStatus::Unknown;
  out.checkInf = res.newCheckNo;
  out.ticket = res.recreated ? s.ticket : 0;
  out.total = s.total;
  out.fare = s.fare;
  last_ = {};
  show(out, res.recreated
                ? QStringLiteral(" Билет %1 был удален, чек %2 напечатан. Билет восстановлен для "
                                 "сверки ")
                      .arg(s.ticket)
                      .arg(res.newCheckNo)
                : QStringLiteral(" Билет %1 был удален, чек %2 напечатан. Сверьте с журналом "
                                 "ошибок ")
                      .arg(s.ticket)
                      .arg(res.newCheckNo));
  if (res.recreated) trips::RecountSeatsRetried(dm_.DbStation, s.r.cruiseWork);
  proposeNext(s, out);
}

void TicketIssue::notRegistered(Sale& s, SaleOutcome& out) {
  // The skeleton journalled it and undid the ticket.
  show(out, kPrintError);
  out.status = SaleStatus::NotRegistered;
  if (s.r.placeholder > 0) return;
  if (s.booking > 0 || s.r.bookingCode > 0) {
    // The booking stands as it was: the same seat is tried again.
    s.ticket = 0;
    last_ = {};
    out.proposeSeat = true;
    out.nextSeat = s.seat;
    return;
  }
  s.ticket = 0;
  last_ = {};
  if (!out.resetWindow) proposeNext(s, out);
}

void TicketIssue::SaleFailed(Sale& s, SaleOutcome& out) {
  // Nothing was recorded (a check failed, the register did not answer or the database
  // refused the ticket); journalled as the desk always did.
  db::Database& station = dm_.DbStation;
  if (station.inTransaction()) station.rollback();
  money::journalRetried(
      homeDb(), dm_.CurCashier, dm_.CurCheckOut,
      {0, s.ticket, QStringLiteral("Удалить билет ") + QString::number(s.ticket)});
  show(out, kPrintError);
  out.status = SaleStatus::Refused;
  if (s.r.placeholder > 0) return;
  if (s.r.bookingCode > 0) {
    // The booking code stays; the seat typed is offered again.
    out.proposeSeat = true;
    out.nextSeat = s.r.seatText.trimmed().toInt();
    return;
  }
  if (!out.resetWindow) proposeNext(s, out);
}

}  // namespace sale
