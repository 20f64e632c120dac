// A ticket taken back: the search, the three money operations of a return (the refund, the
// retention receipt, an extra's refund) and the copies they write at home and at the selling
// station. They stay in one file because each operation's record, receipt and copies must
// happen in one order that reads best in one place; the decision and the receipts' contents
// live apart (decision.*, return_receipts.*).
#include "returns/ticket_return.h"

#include <QDebug>
#include <optional>

#include "base/messages.h"
#include "desk/dmst.h"
#include "fiscal/automation.h"
#include "money/journal.h"
#include "money/operation.h"
#include "money/reconcile.h"
#include "money/zperiod.h"
#include "trips/seats.h"

namespace returns {

namespace {

// Shown by find() when either query returns no row or the search throws; the same text covers all
// three cases.
const QString kNoInfo = QStringLiteral(" Отсутствует информация ");
// Falls back here when the failed write is not a user exception; a user exception's own text is
// shown instead.
const QString kReturnError = QStringLiteral(" Ошибка при возврате денег ");
// Asked after each retention receipt that neither registered nor ended unknown, to decide whether
// to try again.
const QString kRepeat = QStringLiteral("Ошибка печати . Повторить ");
// Shown when the selling station's database can't be located or connected, and when its copy isn't
// written after retries.
const QString kNoSellingStation = QStringLiteral("Не могу подключиться к станции продажи билета ");
const QString kRecountError = QStringLiteral("Ошибка при перерасчете итогов ");
// Shown when the fee row can't be written on the station database, and when the fee is kept but
// the extra's return rows are not written.
const QString kFeeError = QStringLiteral("Ошибка при переносе в базу услуг ");
// Shown instead of kFeeError when the fee row was being written to the home database of a linked
// desk.
const QString kFeeErrorRemote = QStringLiteral("Ошибка при переносе в базу услуг удаленно");

// The daily log's codes of a refund, a baggage extra's refund and a retention receipt.
constexpr int kRefundLogCode = 3;
constexpr int kExtraLogCode = 4;
constexpr int kRetentionLogCode = 5;
// The fee codes of an extra whose ticket was not handed in: the trip still ahead, or gone.
constexpr int kFeeTripAhead = 22;
constexpr int kFeeTripGone = 23;

// Turns kopecks into the rubles the procedures take, e.g. 12345 becomes 123.45.
QVariant dec(Kopecks k) {
  return double(k) / 100.0;
}
// Reads a money column as a double and converts it to kopecks through base::moneyKopecks.
Kopecks kop(const db::Row& r, const char* column) {
  return base::moneyKopecks(r.toDouble(QString::fromLatin1(column)));
}
QString money(Kopecks k) {
  return base::kopecksText(k);
}
void say(const QString& text) {
  base::messages().showMessage(text);
}

}  // namespace

// ------------------------------------------------------------------ the refund of the ticket

class TicketReturn::Refund : public money::Operation {
 public:
  // Every argument except the three ints is held by reference, so the ticket, decision and context
  // must outlive the operation.
  Refund(db::Database& db, const FoundTicket& t, const Decision& d, const Context& c, int cashier,
         int desk, int ticketStation)
      : db_(db), t_(t), d_(d), c_(c), cashier_(cashier), desk_(desk), station_(ticketStation) {}

  // Writes the station's return record before anything is printed; a false result reports that
  // nothing was recorded.
  bool record() override {
    // A second desk returning the same ticket waits for the first one's lock; once the first
    // committed, the statement is run again and finds the ticket returned.
    for (int attempt = 1;; ++attempt) {
      try {
        return recordOnce();
      } catch (const db::Error& e) {
        const bool conflict =
            e.kind() == db::ErrorKind::LockConflict || e.kind() == db::ErrorKind::LockTimeout;
        // A lock conflict is retried until money::kWriteAttempts attempts are used; a conflict on
        // the last attempt, or any other error, falls through to the refusal below.
        if (conflict && attempt < money::kWriteAttempts) continue;
        qWarning() << "return not recorded:" << e.text();
        // A procedure exception named TICKET_RETURNED means another desk got there first;
        // execute() turns that into AlreadyDone rather than Failed.
        alreadyReturned = e.exceptionName() == QStringLiteral("TICKET_RETURNED");
        refusal = e.kind() == db::ErrorKind::UserException ? e.text() : kReturnError;
        say(alreadyReturned ? QStringLiteral(" Билет уже возвращен ") : refusal);
        return false;
      }
    }
  }

  bool recordOnce() {
    {
      // Any transaction still open on this connection is committed first, so the return's rows
      // start a unit of their own.
      if (db_.inTransaction()) db_.commit();
      db::Database::Transaction tr(db_);
      const ReturnRecord& r = d_.record;
      // A linked desk writes zero cashier and desk into the station's row; writeHomeCopy() puts
      // the real ones into the home copy.
      const bool remote = c_.remoteCode > 0;
      const auto row =
          db_.first("EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    {t_.ticket, dec(r.summa), r.disrupted ? QStringLiteral("PC") : QString(),
                     dec(r.price), dec(r.stTake), dec(r.komission), dec(r.priceBag), dec(r.profit),
                     remote ? 0 : cashier_, remote ? 0 : desk_, 0, dec(r.nds), dec(r.ndsBag)});
      // Zero when the procedure returns no row; later updates keyed by it then match nothing.
      retTicket = row ? row->toInt("RRET_TICKET") : 0;
      // Marked until its number is written: a desk stopping mid-print leaves it listed for
      // reconciliation rather than returned without a receipt.
      db_.exec("UPDATE TICKET SET RECONCILE = ? WHERE TICKET = ?",
               {money::kMarkReturnPending, t_.ticket});
      // The terminal is copied only for a card refund of a ticket that was paid at a known
      // terminal.
      if (d_.cardRefund && t_.terminal > 0)
        db_.exec("UPDATE RET_TICKET SET TERMINAL = ? WHERE RET_TICKET = ?",
                 {t_.terminal, retTicket});
      if (!c_.basis.trimmed().isEmpty())
        db_.exec("UPDATE RET_TICKET SET INF = ? WHERE RET_TICKET = ?",
                 {c_.basis.trimmed().left(100), retTicket});
      tr.commit();
      return true;
    }
  }

  // The log line shows the ticket's sale money as read in find(), not the amounts of the decided
  // record.
  QString logText() const override {
    using money::logPiece;
    const TicketMoney& m = t_.money;
    return logPiece(QStringLiteral("Ведомость"), QString::number(t_.cruiseWork)) +
           logPiece(QStringLiteral("По чеку"), QString::number(c_.receipt.saleReceipt)) +
           logPiece(QStringLiteral("Усл пер"), money(m.price)) +
           logPiece(QStringLiteral("Багаж"), money(m.priceBag)) +
           logPiece(QStringLiteral("Ст сбор"), money(m.stTake)) +
           logPiece(QStringLiteral("Пред прод"), money(m.komission));
  }
  int logCode() const override { return kRefundLogCode; }
  fiscal::Receipt receipt() const override { return refundReceipt(d_, t_.money, c_.receipt); }
  // Only Refund answers true here; Retention and ExtraRefund keep the base class's answer.
  bool readAgainWhenUnknown() const override { return true; }

  // Called with the printed receipt's number; it completes the record made in record() and clears
  // the pending mark.
  void confirm(int number) override {
    QString sql = QStringLiteral("UPDATE RET_TICKET SET CHECK_INF = ?, TICKET_SEL_ST = ?");
    db::Params p{number, station_};
    // ITOGO is written only when the decision asks for it, and then it gets the refunded sum.
    if (d_.record.copyItogo > 0) {
      sql += QStringLiteral(", ITOGO = ?");
      p << dec(d_.record.summa);
    }
    if (d_.keptShare > 0) {
      sql += QStringLiteral(", PROFIT = ?");
      p << dec(d_.keptShare);
    }
    if (d_.keptVat > 0) {
      sql += QStringLiteral(", NDS_PROFIT = ?");
      p << dec(d_.keptVat);
    }
    if (c_.remoteCode > 0) {
      sql += QStringLiteral(", STATION = ?");
      p << c_.homeReportCode;
    }
    // The CHECK_INF guard makes the number land only once: a second confirm finds it set and
    // updates no row.
    sql += QStringLiteral(" WHERE RET_TICKET = ? AND COALESCE(CHECK_INF, 0) = 0");
    p << retTicket;
    money::requireOneRow(db_.exec(sql, p));
    // Clearing RECONCILE undoes the mark set in recordOnce(), so a ticket that reaches this point
    // is no longer listed for reconciliation.
    QString ticketSql = QStringLiteral("UPDATE TICKET SET CHECK_INF_RET = ?, RECONCILE = NULL");
    db::Params tp{number};
    if (c_.remoteCode > 0) {
      ticketSql += QStringLiteral(", STATION_RET = ?");
      tp << c_.homeReportCode;
    }
    ticketSql += QStringLiteral(" WHERE TICKET = ? AND RET_TICKET = ?");
    tp << t_.ticket << retTicket;
    money::requireOneRow(db_.exec(ticketSql, tp));
    // Only an unlinked desk sets the period number here; a linked one does it on the home database
    // in writeHomeCopy().
    if (c_.remoteCode == 0)
      money::SetPeriodNumber(
          db_,
          db_.scalar("SELECT Z_OTCH FROM RET_TICKET WHERE RET_TICKET = ?", {retTicket}).toInt(),
          number);
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Возврат %1 не записан, билет %2").arg(number).arg(t_.ticket);
  }
  // Drops the pending record made in record() for this ticket.
  void undo() override {
    db_.first("EXECUTE PROCEDURE DEL_RET_TICKET_PENDING (?, ?)", {retTicket, t_.ticket});
  }
  QString undoText() const override {
    return QStringLiteral("Возврат билета %1 не напечатан, запись снята").arg(t_.ticket);
  }
  // Marks the ticket again, limited to the row that still points at this return.
  void markForReconciliation() override {
    db_.exec("UPDATE TICKET SET RECONCILE = ? WHERE TICKET = ? AND RET_TICKET = ?",
             {money::kMarkReturnPending, t_.ticket, retTicket});
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить возврат билета %1").arg(t_.ticket);
  }
  // Lets the journal entry name the returned ticket.
  int journalTicket() const override { return t_.ticket; }

  // Public so execute() can read the key, the conflict flag and the refusal text after
  // runOperation returns.
  int retTicket = 0;
  bool alreadyReturned = false;
  QString refusal;

 private:
  // All are references: the operation lives only inside execute() next to the objects it points
  // at.
  db::Database& db_;
  const FoundTicket& t_;
  const Decision& d_;
  const Context& c_;
  int cashier_ = 0;
  int desk_ = 0;
  int station_ = 0;
};

// ---------------------------------------------------------------- the retention receipt

class TicketReturn::Retention : public money::Operation {
 public:
  Retention(db::Database& db, db::Database* home, const FoundTicket& t, const Decision& d,
            const Context& c, int cashier, int desk)
      : db_(db), home_(home), t_(t), d_(d), c_(c), cashier_(cashier), desk_(desk) {}

  // No record() is overridden here, so the only database writes of a retention happen in
  // confirm(), once a receipt number exists.
  money::Order order() const override { return money::Order::RegisterFirst; }
  QString logText() const override {
    using money::logPiece;
    const TicketMoney& m = t_.money;
    // The log names a percent only for a Percent decision that withholds; for any other decision
    // the log line shows 0.
    const int p = d_.regime == Regime::Percent && d_.withhold ? d_.percent : 0;
    return logPiece(QStringLiteral("Билет"), QString::number(c_.receipt.saleReceipt)) +
           logPiece(QStringLiteral("Рейс"), c_.receipt.tripNomer.trimmed()) +
           logPiece(QStringLiteral("Дата"),
                    c_.receipt.tripDate.toString(QStringLiteral("dd.MM.yyyy"))) +
           logPiece(QStringLiteral("Инф"), QString::number(p) + QStringLiteral("% и сборы")) +
           logPiece(QStringLiteral("Удержано"), money(d_.keptShare)) +
           logPiece(QStringLiteral("Ст сбор"), money(m.stTake)) +
           logPiece(QStringLiteral("Пред прод"), money(m.komission));
  }
  int logCode() const override { return kRetentionLogCode; }
  fiscal::Receipt receipt() const override {
    // Building the receipt also stores its total, which confirm() writes to STORN; if confirm()
    // ran without receipt() having been called, it would write 0.
    fiscal::Receipt r = retentionReceipt(d_, t_.money, c_.receipt);
    total = r.total();
    return r;
  }
  // The retention row goes to the station database; a linked desk also inserts a copy at home
  // pointing back through STORN_ST.
  void confirm(int number) override {
    const bool remote = c_.remoteCode > 0;
    const auto row = db_.first(
        "EXECUTE PROCEDURE INS_STORN (?,?,?,?,?)",
        {remote ? 0 : cashier_, remote ? 0 : desk_, number, c_.receipt.saleReceipt, dec(total)});
    // Zero when the procedure returns no row.
    const int storn = row ? row->toInt("RSTORN") : 0;
    if (remote && home_)
      home_->exec(
          "INSERT INTO STORN (CHECK_INF, SUMMA, RET_CHECK, STATION, STORN_ST, CASHIER, CHECKOUT) "
          "VALUES (?,?,?,?,?,?,?)",
          {number, dec(total), c_.receipt.saleReceipt, c_.remoteCode, storn, cashier_, desk_});
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Квитанция удержания %1 не записана, билет %2")
        .arg(number)
        .arg(t_.ticket);
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить квитанцию удержания билета %1").arg(t_.ticket);
  }

  // Mutable because receipt() is const yet must keep the total for confirm().
  mutable Kopecks total = 0;

 private:
  db::Database& db_;
  db::Database* home_;
  const FoundTicket& t_;
  const Decision& d_;
  const Context& c_;
  int cashier_ = 0;
  int desk_ = 0;
};

// ---------------------------------------------------------------- a baggage extra's refund

class TicketReturn::ExtraRefund : public money::Operation {
 public:
  // e_ points into the caller's extras vector, which stays alive while runOperation runs.
  ExtraRefund(TicketReturn& owner, const Extra& e, bool card, int remoteCode)
      : owner_(owner), e_(e), card_(card), remote_(remoteCode) {}
  money::Order order() const override { return money::Order::RegisterFirst; }
  QString logText() const override {
    using money::logPiece;
    return logPiece(QStringLiteral("По чеку"), QString::number(e_.money.saleReceipt)) +
           logPiece(QStringLiteral("Багаж"), money(e_.money.summa));
  }
  int logCode() const override { return kExtraLogCode; }
  fiscal::Receipt receipt() const override {
    // The receipt is opened for the owner's current desk.
    return extraReceipt(e_.money, card_, owner_.dm_.CurCheckOut);
  }
  // Shares completeExtraReturn() with keepExtraAsFee(); here the number is the new receipt's,
  // there it is the sale receipt.
  void confirm(int number) override { owner_.completeExtraReturn(e_, number, card_, remote_); }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Возврат багажа %1 не записан, чек %2").arg(e_.key).arg(number);
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить возврат багажа %1").arg(e_.key);
  }

 private:
  TicketReturn& owner_;
  const Extra& e_;
  bool card_;
  int remote_;
};

// ------------------------------------------------------------------------------ the return

TicketReturn::TicketReturn(desk::TDmSt& dm, fiscal::Register& reg) : dm_(dm), reg_(reg) {}

// Two reads: the stored procedure's row gives the trip facts, and the ticket row gives the money
// and sale data. If either read finds no row, or either read throws, the cashier is told and
// nothing is returned.
std::optional<FoundTicket> TicketReturn::find(const SearchKey& key) {
  db::Database& db = dm_.DbStation;
  try {
    const auto r =
        db.first("SELECT * FROM FOR_RET_TICKET(?, ?, ?, ?, ?)",
                 {key.saleReceipt, key.desk, key.tripDate, key.tripNomer.trimmed(), key.station});
    if (!r) {
      say(kNoInfo);
      return std::nullopt;
    }
    FoundTicket t;
    t.ticket = r->toInt("RTICKET");
    t.vid = r->toString("RVID");
    t.returned = r->toInt("RRETURNED") != 0;
    TripFacts& f = t.trip;
    // Left empty when RCLOSED is null.
    if (!r->isNull("RCLOSED")) f.closed = r->toString("RCLOSED");
    f.sellingStation = r->toInt("RSTATION");
    f.fromStation = r->toInt("RFROM_ST");
    f.date = r->toDate("RDAT_OUT");
    f.departure = r->toTime("RTIME_DEP");
    f.actualDeparture = r->toTime("RTIME_DEP_FACT");
    f.status = r->toString("RSTATUS").trimmed();
    f.seat = r->toInt("RSEAT");
    f.busSeats = r->toInt("RMAX_SEAT");
    f.firstAllotted = r->toInt("RIN_SEAT");
    f.lastAllotted = r->toInt("ROUT_SEAT");
    const auto tk = db.first("SELECT * FROM TICKET WHERE TICKET = ?", {t.ticket});
    if (!tk) {
      say(kNoInfo);
      return std::nullopt;
    }
    t.cruiseWork = tk->toInt("CRUISE_WORK");
    t.station = tk->toInt("STATION");
    t.terminal = tk->toInt("TERMINAL");
    t.checkInf = tk->toInt("CHECK_INF");
    // A negative BAGGAGE value is read as zero pieces.
    t.baggage = std::max(0, tk->toInt("BAGGAGE"));
    t.soldAt = tk->toDateTime("DAT");
    // The values follow TicketMoney's field order: price, station fee, commission, baggage, VAT,
    // baggage VAT and total.
    t.money = {kop(*tk, "PRICE"), kop(*tk, "ST_TAKE"), kop(*tk, "KOMISSION"), kop(*tk, "PRICE_BAG"),
               kop(*tk, "NDS"),   kop(*tk, "NDS_BAG"), kop(*tk, "ITOGO")};
    return t;
  } catch (const db::Error& e) {
    qWarning() << "ticket search failed:" << e.text();
    say(kNoInfo);
    return std::nullopt;
  }
}

// Lists every extra of the ticket in key order, including extras already returned. A database
// error is only logged, and the list gathered so far is returned.
std::vector<Extra> TicketReturn::extras(int ticket) {
  std::vector<Extra> out;
  try {
    for (const db::Row& r : dm_.DbStation.query(
             "SELECT D.*, W.DAT AS DAT_OUT FROM TICKET_DOP D JOIN TICKET T ON T.TICKET = D.TICKET "
             "LEFT JOIN CRUISE_WORK W ON W.CRUISE_WORK = T.CRUISE_WORK WHERE D.TICKET = ? "
             "ORDER BY D.TICKET_DOP",
             {ticket})) {
      Extra e;
      e.key = r.toInt("TICKET_DOP");
      e.money = {r.toInt("CHECK_INF"), r.toInt("KOL"), kop(r, "SUMMA"), kop(r, "NDS_BAG")};
      e.terminal = r.toInt("TERMINAL");
      e.station = r.toInt("STATION");
      // Takes the trip date from the trip's work row when there is one, and otherwise from the
      // extra's own DAT_CW.
      e.tripDate = r.isNull("DAT_OUT") ? r.toDate("DAT_CW") : r.toDate("DAT_OUT");
      // -1 means the extra carries no return receipt yet; otherwise this holds the receipt that
      // returned it.
      e.returnedBy = r.isNull("CHECK_INF_RET") ? -1 : r.toInt("CHECK_INF_RET");
      out.push_back(e);
    }
  } catch (const db::Error& e) {
    qWarning() << "extras not read:" << e.text();
  }
  return out;
}

// Gathers everything the decision needs. It returns nothing when the register's document
// information is not ok.
std::optional<DecisionInput> TicketReturn::inputFor(const FoundTicket& t, const QDate& typedDate,
                                                    const QDateTime& now, bool basis,
                                                    std::optional<int> percentOverride) {
  const fiscal::DocInfo info = reg_.docInfo();
  if (!info.ok) return std::nullopt;
  DecisionInput in;
  in.money = t.money;
  in.soldAt = t.soldAt;
  // Any terminal number of 1 or more counts as a card payment.
  in.paidByCard = t.terminal >= 1;
  in.trip = t.trip;
  in.typedDate = typedDate;
  in.now = now;
  in.homeStation = dm_.QSetting.toInt(QStringLiteral("STATION"));
  in.basisGiven = basis;
  in.remote = dm_.LinkedToRemote();
  in.percentOverride = percentOverride;
  if (!dm_.QSetting.isNull(QStringLiteral("TIME_RET_TICKET")))
    in.timeRetTicket = dm_.QSetting.toInt(QStringLiteral("TIME_RET_TICKET"));
  in.registerCash = base::moneyKopecks(info.cash);
  // The automation driver tells the cashless money it can pay back: characters 67 to 77 of
  // its cash information less characters 78 to 88, in kopecks.
  if (!dm_.Fp.usesService())
    if (fiscal::AutomationDriver* d = dm_.Fp.OleDriver()) {
      const QString text = d->GetCashInfo();
      // Takes 11 characters from a one-based position; piece(67) reads characters 67 to 77, and a
      // field reading "     150000" gives 150000.
      auto piece = [&](int from) { return text.mid(from - 1, 11).trimmed().toLongLong(); };
      in.cardAvailable = piece(67) - piece(78);
    }
  in.keepInRegister = base::moneyKopecks(dm_.CheckboxRest());
  return in;
}

void TicketReturn::setDeskInstance(int cruiseWork) {
  // Does nothing without a current desk; a failed write is only logged.
  if (dm_.CurCheckOut <= 0) return;
  try {
    dm_.DbStation.exec("UPDATE CHECKOUT SET CRUISE_WORK = ? WHERE CHECKOUT = ?",
                       {cruiseWork, dm_.CurCheckOut});
  } catch (const db::Error& e) {
    qWarning() << "desk instance not written:" << e.text();
  }
}

// Runs the refund, then the copies at home and at the selling station, then the retention receipt
// when money is kept. The result reports the refund alone.
ReturnResult TicketReturn::execute(const FoundTicket& t, const Decision& d, const Context& c) {
  // Cleared first so a refused regime or a failed write leaves no stale key or receipt number
  // behind.
  retTicket_ = 0;
  newCheckNo_ = 0;
  if (d.regime != Regime::NoDeduction && d.regime != Regime::FeesKept &&
      d.regime != Regime::Percent)
    return ReturnResult::Failed;
  db::Database& db = dm_.DbStation;
  // A ticket with no station of its own counts as sold at the KOD_REPORT setting's station.
  const int ticketStation = t.station >= 1 ? t.station : dm_.QSetting.toInt("KOD_REPORT");
  Context ctx = c;
  // Refund::confirm() writes this code as STATION and STATION_RET when the desk is linked.
  ctx.homeReportCode = dm_.ReportCode;
  Refund refund(db, t, d, ctx, dm_.CurCashier, dm_.CurCheckOut, ticketStation);
  const money::Desk here = money::deskOf(dm_, reg_);
  // Linked, the journal and the register period belong to this station's own database.
  const bool remote = c.remoteCode > 0;
  const money::Desk desk{
      remote ? dm_.DbCousin : db, reg_, here.cashier, here.checkout, here.writeLog,
      dm_.RegisterInUse()};
  const money::Result res = money::runOperation(desk, refund);
  retTicket_ = refund.retTicket;
  newCheckNo_ = res.newCheckNo;
  // Nothing was written, so nothing was printed: the call is either already done elsewhere or
  // failed.
  if (!res.recorded)
    return refund.alreadyReturned ? ReturnResult::AlreadyDone : ReturnResult::Failed;
  // The ticket keeps its reconciliation mark from recordOnce() and no copies are written.
  if (res.outcome == money::Outcome::Unknown) {
    say(QStringLiteral(" Неизвестно, напечатан ли возврат. Билет %1 сохранен для сверки ")
            .arg(t.ticket));
    return ReturnResult::Unknown;
  }
  if (res.outcome != money::Outcome::Registered) return ReturnResult::Failed;
  // The money was paid back, so the return goes on even when the number isn't stored; the cashier
  // is told which receipt lacks a record.
  if (!res.confirmed && !res.recordGone)
    say(QStringLiteral(" Возврат по чеку %1 не записан в базу ").arg(res.newCheckNo));

  // The refund stands: the copies elsewhere follow it.
  if (remote) writeHomeCopy(t, d, ctx);
  // A ticket of the linked station's own sale has no copy elsewhere.
  if (dm_.ReportCode != ticketStation && !(remote && ticketStation == c.remoteCode))
    updateSellingStation(t, d, ctx, ticketStation);

  lastRefund_ = d.refund;
  // FeesKept always withholds; Percent withholds only when something is kept; NoDeduction never
  // does.
  if (d.regime == Regime::FeesKept || (d.regime == Regime::Percent && d.kept > 0)) {
    // The kept money is taken back in; asked again until it prints or the cashier gives up.
    for (;;) {
      // A new operation is built on each pass, so its total starts again at zero.
      Retention retention(db, remote ? &dm_.DbCousin : nullptr, t, d, ctx, dm_.CurCashier,
                          dm_.CurCheckOut);
      const money::Result r = money::runOperation(desk, retention);
      // An unknown outcome also ends the loop, because printing again could issue a second
      // receipt.
      if (r.registered() || r.outcome == money::Outcome::Unknown) break;
      if (!base::messages().askYesNo(kRepeat, true)) break;
    }
  }
  return ReturnResult::Done;
}

// Inserts the home database's copy of the return, tied to the station row by RET_TICKET_ST and to
// the receipt by newCheckNo_. The whole write is retried as one block; if it still fails, a
// journal entry and a message record the missing copy.
void TicketReturn::writeHomeCopy(const FoundTicket& t, const Decision& d, const Context& c) {
  db::Database& home = dm_.DbCousin;
  const ReturnRecord& r = d.record;
  const bool ok = money::retried(home, [&] {
    // A fresh key is drawn on each attempt of the retried block.
    const int key = static_cast<int>(home.generator(QStringLiteral("RET_TICKET")));
    const auto info = dm_.DbStation.first(
        "SELECT W.DAT, CA.KOD_REP, T.SEAT, T.DAT AS DAT_SEL, T.CUR_DAT, T.CHECK_INF, T.ITOGO, "
        "T.FROM_ST_KOD, T.TO_ST_KOD, T.NOMER_MNST, T.NOMER_CRUISE FROM TICKET T "
        "JOIN CRUISE_WORK W ON W.CRUISE_WORK = T.CRUISE_WORK "
        "LEFT JOIN CARRIER CA ON CA.CARRIER = W.CARRIER WHERE T.TICKET = ?",
        {t.ticket});
    // Thrown so that retried() treats a vanished ticket as a failed attempt.
    if (!info) throw db::Error(QStringLiteral("the returned ticket is gone"));
    // Uses the same fallback as execute(), so both functions agree on the selling station.
    const int ticketStation = t.station >= 1 ? t.station : dm_.QSetting.toInt("KOD_REPORT");
    home.exec(
        "INSERT INTO RET_TICKET (RET_TICKET, ITOGO, PROFIT, ST_TAKE, KOMISSION, PRICE_BAG, PRICE, "
        "ITOGO_TICKET, CASHIER, CHECKOUT, STATION, RET_TICKET_ST, TICKET_ST, CHECK_INF, "
        "TICKET_SEL_ST, SEAT, DAT_SEL, CHECK_INF_SEL, DAT_CW, CARRIER, FROM_ST_KOD, TO_ST_KOD, "
        "CUR_DAT_SEL, NOMER_MNST, NOMER_CRUISE, TERMINAL, STATUS, NDS, NDS_BAG, NDS_PROFIT) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {key,
         dec(r.copyItogo),
         dec(r.profit),
         dec(r.stTake),
         dec(r.komission),
         dec(r.priceBag),
         dec(r.price),
         info->value("ITOGO"),
         dm_.CurCashier,
         dm_.CurCheckOut,
         c.remoteCode,
         retTicket_,
         t.ticket,
         newCheckNo_,
         ticketStation,
         info->value("SEAT"),
         info->value("DAT_SEL"),
         info->value("CHECK_INF"),
         info->value("DAT"),
         info->value("KOD_REP"),
         info->value("FROM_ST_KOD"),
         info->value("TO_ST_KOD"),
         info->value("CUR_DAT"),
         info->value("NOMER_MNST"),
         info->value("NOMER_CRUISE"),
         d.cardRefund ? 1 : 0,
         r.disrupted ? QStringLiteral("PC") : QString(),
         dec(r.nds),
         dec(r.ndsBag),
         dec(d.keptVat)});
    // The home copy of a ticket sold here while linked: by its key there and the station.
    if (dm_.ReportCode == ticketStation)
      home.exec(
          "UPDATE TICKET SET RET_TICKET = ?, DAT_RET = CURRENT_TIMESTAMP WHERE TICKET_ST = ? AND "
          "STATION = ?",
          {key, t.ticket, c.remoteCode});
    // The home row's period is read back after the insert and given the receipt number.
    money::SetPeriodNumber(
        home, home.scalar("SELECT Z_OTCH FROM RET_TICKET WHERE RET_TICKET = ?", {key}).toInt(),
        newCheckNo_);
  });
  if (!ok) {
    money::journalRetried(home, dm_.CurCashier, dm_.CurCheckOut,
                          {newCheckNo_, 0,
                           QStringLiteral("Копия возврата билета %1 станции %2 не записана")
                               .arg(t.ticket)
                               .arg(c.remoteCode),
                           kRefundLogCode});
    say(QStringLiteral(" Копия возврата не записана в базу своей станции "));
  }
}

// Marks the ticket as returned in the selling station's database. If no location is typed, the
// station's address is looked up by its code.
void TicketReturn::updateSellingStation(const FoundTicket& t, const Decision& d, const Context& c,
                                        int ticketStation) {
  QString location = c.saleStationBase.trimmed();
  if (location.isEmpty()) location = dm_.GetStationIp(desk::StationKodText(ticketStation));
  if (location.isEmpty() || !dm_.ConnectRemoteBase(location)) {
    say(kNoSellingStation);
    return;
  }
  // The copy there names this database's ticket and the station this database belongs to.
  const int holder = c.remoteCode > 0 ? c.remoteCode : dm_.ReportCode;
  const ReturnRecord& r = d.record;
  db::Database& sel = dm_.DBRemote;
  const bool ok = money::retried(sel, [&] {
    sel.exec(
        "UPDATE TICKET SET RET_TICKET = ?, DAT_RET = CURRENT_TIMESTAMP, STATION_RET = ?, "
        "CHECK_INF_RET = ?, PRICE_RET = ?, ST_TAKE_RET = ?, KOMISSION_RET = ?, PRICE_BAG_RET = ?, "
        "PROFIT = ? WHERE TICKET_ST = ? AND STATION = ?",
        {retTicket_, dm_.ReportCode, newCheckNo_, dec(r.price), dec(r.stTake), dec(r.komission),
         dec(r.priceBag), dec(r.profit), t.ticket, holder});
  });
  // On failure the refund and the home copy stand; only the cashier is told.
  if (!ok) say(kNoSellingStation);
}

// ------------------------------------------------------------------------------ the extras

int TicketReturn::processExtras(const FoundTicket& t, std::vector<Extra>& extras, bool card,
                                int remoteCode, const QDate& today) {
  Q_UNUSED(t);
  int done = 0;
  const money::Desk here = money::deskOf(dm_, reg_);
  // The same desk choice as execute(): when linked, the journal and register period go to the home
  // database.
  const money::Desk desk{remoteCode > 0 ? dm_.DbCousin : dm_.DbStation,
                         reg_,
                         here.cashier,
                         here.checkout,
                         here.writeLog,
                         dm_.RegisterInUse()};
  // The vector is changed in place, so the caller sees the new returnedBy values and how many were
  // done.
  for (Extra& e : extras) {
    // An extra returned before is never refunded again.
    if (e.alreadyReturned()) continue;
    // Extras handed in are refunded through the register; extras not handed in are not refunded,
    // and their money is kept as a fee.
    if (e.handedIn) {
      ExtraRefund op(*this, e, card, remoteCode);
      const money::Result r = money::runOperation(desk, op);
      if (r.registered()) {
        e.returnedBy = r.newCheckNo;
        ++done;
      }
    } else {
      // The same day counts as still ahead: with a trip on the 10th, today the 10th gives 22 and
      // the 11th gives 23.
      const int code = today > e.tripDate ? kFeeTripGone : kFeeTripAhead;
      if (keepExtraAsFee(e, card, code, remoteCode)) {
        // The sale receipt stands in as the return number, because no receipt is printed for a
        // kept fee.
        e.returnedBy = e.money.saleReceipt;
        ++done;
      }
    }
  }
  return done;
}

// First writes the fee in one transaction, on the home database when linked and on the station
// database otherwise. Then it marks the extra as returned under its sale receipt number. If the
// second step fails, the fee stays written and the function reports false.
bool TicketReturn::keepExtraAsFee(const Extra& e, bool card, int reportCode, int remoteCode) {
  const bool remote = remoteCode > 0;
  db::Database& db = remote ? dm_.DbCousin : dm_.DbStation;
  try {
    if (db.inTransaction()) db.commit();
    db::Database::Transaction tr(db);
    // A linked desk looks the service up among the home database's services; a service of 0 or
    // less is stored as null.
    const int service = remote ? dm_.GetHomeServiceByReportCode(reportCode)
                               : dm_.GetServiceByReportCode(reportCode);
    const auto row =
        db.first("EXECUTE PROCEDURE INS_DUES (?,?,?,?,?,?,?)",
                 {dec(e.money.summa), dm_.CurCashier, dm_.CurCheckOut,
                  QStringLiteral("Отсутствует чек ") + QString::number(e.money.saleReceipt),
                  QString(), service > 0 ? QVariant(service) : db::nullInt(), e.money.saleReceipt});
    const int dues = row ? row->toInt("RDUES") : 0;
    // Only an unlinked desk stores the carrier, found through the extra's ticket and trip; a
    // missing carrier is stored as null.
    if (remote) {
      db.exec("UPDATE DUES SET TERMINAL = ? WHERE DUES = ?", {card ? 1 : 0, dues});
    } else {
      const QVariant carrier = dm_.DbStation.scalar(
          "SELECT CA.KOD_REP FROM TICKET_DOP D JOIN TICKET T ON T.TICKET = D.TICKET "
          "JOIN CRUISE_WORK W ON W.CRUISE_WORK = T.CRUISE_WORK "
          "JOIN CARRIER CA ON CA.CARRIER = W.CARRIER WHERE D.TICKET_DOP = ?",
          {e.key});
      db.exec("UPDATE DUES SET CARRIER = ?, TERMINAL = ? WHERE DUES = ?",
              {carrier.isNull() ? db::nullInt() : carrier, card ? 1 : 0, dues});
    }
    tr.commit();
  } catch (const db::Error& err) {
    qWarning() << "extra not kept as a fee:" << err.text();
    say(remote ? kFeeErrorRemote : kFeeError);
    return false;
  }
  const bool ok = money::retried(
      dm_.DbStation, [&] { completeExtraReturn(e, e.money.saleReceipt, card, remoteCode); });
  if (!ok) say(kFeeError);
  return ok;
}

// Marks the extra and writes its return row in one unit; a linked desk also writes a home copy.
// Then it updates the selling station's copy when that station is a third one.
void TicketReturn::completeExtraReturn(const Extra& e, int number, bool card, int remoteCode) {
  db::Database& db = dm_.DbStation;
  const bool remote = remoteCode > 0;
  // An extra with no station of its own falls back to the KOD_REPORT setting, as tickets do.
  const int s = e.station >= 1 ? e.station : dm_.QSetting.toInt("KOD_REPORT");
  {
    // One unit on the station database (the caller's when it already holds one there).
    std::optional<db::Database::Transaction> unit;
    // When the caller already holds a transaction on this connection, these writes join it and the
    // caller commits them.
    if (!db.inTransaction()) unit.emplace(db);
    db.exec("UPDATE TICKET_DOP SET DAT_RET = CURRENT_DATE, CHECK_INF_RET = ? WHERE TICKET_DOP = ?",
            {number, e.key});
    const auto row = db.first(
        "EXECUTE PROCEDURE INS_RET_TICKET_DOP (?,?,?,?,?,?,?)",
        {e.key, remote ? 0 : dm_.CurCashier, remote ? 0 : dm_.CurCheckOut, number,
         dec(e.money.summa), db::nullDouble(), dec(e.money.ndsBag > 0 ? e.money.ndsBag : 0)});
    const int r = row ? row->toInt("RRET_TICKET") : 0;
    if (card && e.terminal > 0)
      db.exec("UPDATE RET_TICKET SET TERMINAL = ? WHERE RET_TICKET = ?", {e.terminal, r});
    // STATION holds this desk's report code only when linked; otherwise it is null.
    db.exec("UPDATE RET_TICKET SET TICKET_SEL_ST = ?, STATION = ? WHERE RET_TICKET = ?",
            {s, remote ? QVariant(dm_.ReportCode) : db::nullInt(), r});
    if (remote) {
      // The copy at home, with what the other station's rows say of the extra's trip.
      const auto info = db.first(
          "SELECT D.DAT, D.CUR_DAT, D.CHECK_INF, D.SUMMA, D.NOMER_CRUISE, D.NOMER_MNST, "
          "W.DAT AS DAT_OUT, CA.KOD_REP, FS.KOD AS FROM_KOD, TS.KOD AS TO_KOD FROM TICKET_DOP D "
          "JOIN TICKET T ON T.TICKET = D.TICKET "
          "LEFT JOIN CRUISE_WORK W ON W.CRUISE_WORK = T.CRUISE_WORK "
          "LEFT JOIN CARRIER CA ON CA.CARRIER = W.CARRIER "
          "LEFT JOIN STATION FS ON FS.STATION = T.FROM_ST "
          "LEFT JOIN STATION TS ON TS.STATION = T.TO_ST WHERE D.TICKET_DOP = ?",
          {e.key});
      // Thrown before the unit's commit, so the station writes above are not committed by this
      // call.
      if (!info) throw db::Error(QStringLiteral("the returned extra is gone"));
      db::Database& home = dm_.DbCousin;
      home.exec(
          "INSERT INTO RET_TICKET (CHECK_INF, ITOGO, PRICE_BAG, ITOGO_TICKET, TICKET_DOP_ST, "
          "STATION, RET_TICKET_ST, CASHIER, CHECKOUT, DAT_SEL, CUR_DAT_SEL, DAT_CW, "
          "CHECK_INF_SEL, FROM_ST_KOD, TO_ST_KOD, TICKET_SEL_ST, NOMER_CRUISE, NOMER_MNST, "
          "CARRIER, TERMINAL) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
          {number,
           info->value("SUMMA"),
           info->value("SUMMA"),
           info->value("SUMMA"),
           e.key,
           remoteCode,
           r,
           dm_.CurCashier,
           dm_.CurCheckOut,
           info->value("DAT"),
           info->value("CUR_DAT"),
           info->value("DAT_OUT"),
           info->value("CHECK_INF"),
           info->value("FROM_KOD"),
           info->value("TO_KOD"),
           s,
           info->value("NOMER_CRUISE"),
           info->value("NOMER_MNST"),
           info->value("KOD_REP"),
           card ? 1 : 0});
      // The home copy of an extra sold here while linked: by its key there and the station.
      if (s == dm_.ReportCode)
        home.exec(
            "UPDATE TICKET_DOP SET DAT_RET = CURRENT_DATE, CHECK_INF_RET = ? WHERE "
            "TICKET_DOP_ST = ? AND STATION = ?",
            {number, e.key, remoteCode});
    }
    if (unit) unit->commit();
  }
  // These writes are outside the unit, so a failed connection leaves the local return complete;
  // the cashier is only told.
  if (s != dm_.ReportCode && !(remote && s == remoteCode)) {
    // Sold at a third station: its copy there, found by our key and our station.
    const QString location = dm_.GetStationIp(desk::StationKodText(s));
    if (location.isEmpty() || !dm_.ConnectRemoteBase(location)) {
      say(kNoSellingStation);
      return;
    }
    const int holder = remote ? remoteCode : dm_.ReportCode;
    dm_.DBRemote.exec(
        "UPDATE TICKET_DOP SET DAT_RET = CURRENT_DATE, CHECK_INF_RET = ?, STATION_RET = ? WHERE "
        "TICKET_DOP_ST = ? AND STATION = ?",
        {number, dm_.ReportCode, e.key, holder});
  }
}

bool TicketReturn::recount(int cruiseWork) {
  // A trip of 0 or less has nothing to recount and counts as success.
  if (cruiseWork <= 0) return true;
  if (trips::RecountSeatsRetried(dm_.DbStation, cruiseWork)) return true;
  say(kRecountError);
  return false;
}

}  // namespace returns
