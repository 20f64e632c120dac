// The annulment of the ticket sold a moment ago: a refund receipt of the whole amount,
// registered first and recorded (RET_TICKET) once the register confirmed it.

#include <QDebug>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "money/operation.h"
#include "money/reconcile.h"
#include "sale/ticket_issue.h"
#include "trips/seats.h"

namespace sale {

namespace {

const QString kNoSale = QStringLiteral(" Продажи билета не было ");
const QString kAnnulError = QStringLiteral(" Ошибка при анулировании билета ");
const QString kRecountError = QStringLiteral("Ошибка при пересчете информации ");

// The daily log's code of an annulment.
constexpr int kAnnulLogCode = 11;
// A receipt can be annulled for this many whole minutes.
constexpr qint64 kAnnulMinutes = 2;

// The ticket as its refund needs it.
struct Sold {
  int ticket = 0;
  int check = 0;
  double price = 0, stTake = 0, komission = 0, priceBag = 0, itogo = 0, nds = 0, ndsBag = 0;
  int pieces = 0;
  int terminal = 0;
};

}  // namespace

class TicketIssue::Annulment : public money::Operation {
 public:
  Annulment(db::Database& db, const Sold& t, int cashier, int desk)
      : db_(db), t_(t), cashier_(cashier), desk_(desk) {}

  // Sold while linked: the other station's RET_TICKET carries no money, no cashier and no
  // desk; the whole refund is this desk's, written against the copy in its own database.
  void linked(db::Database& home, int homeTicket) {
    home_ = &home;
    homeTicket_ = homeTicket;
  }

  money::Order order() const override { return money::Order::RegisterFirst; }
  QString logText() const override {
    using money::logPiece;
    auto m = [](double v) { return base::moneyText(v); };
    return logPiece(QStringLiteral("По чеку"), QString::number(t_.check)) +
           logPiece(QStringLiteral("Усл пер"), m(t_.price)) +
           logPiece(QStringLiteral("Ст сбор"), m(t_.stTake)) +
           logPiece(QStringLiteral("Багаж"), m(t_.priceBag)) +
           logPiece(QStringLiteral("Пред прод"), m(t_.komission));
  }
  int logCode() const override { return kAnnulLogCode; }

  fiscal::Receipt receipt() const override {
    const QString number = QString::number(t_.check);
    auto item = [](const QString& name, double amount, int tax) {
      return fiscal::ReceiptItem{name, base::moneyKopecks(amount), tax, 1, {}, 0};
    };
    fiscal::Receipt r;
    r.refund = true;
    r.refundOf = t_.check;
    r.desk = desk_;
    r.items = {item(QStringLiteral("Усл перевозчика"), t_.price, 1),
               item(QStringLiteral("Автост сбор"), t_.stTake, 1),
               item(QStringLiteral("Багаж x ") + QString::number(t_.pieces), t_.priceBag, 1),
               item(QStringLiteral("Усл пред прод"), t_.komission, 1),
               item(QStringLiteral("НДС"), t_.nds, 2),
               item(QStringLiteral("НДС Багаж"), t_.ndsBag, 2)};
    (t_.terminal > 0 ? r.card : r.cash) = base::moneyKopecks(t_.itogo);
    r.header << QStringLiteral("Возврат по чеку : ") + number
             << QStringLiteral("Возврат без удержаний");
    r.lines << QStringLiteral("Возвр по чеку ") + number
            << QStringLiteral("Возврат без удержаний ");
    r.bottom << QStringLiteral("   ВОЗВРАТ ") << QStringLiteral("   УДЕРЖАНО 0.00 ");
    if (t_.itogo <= 0) r.textLines << QStringLiteral("Возвр по чеку ") + number;
    return r;
  }

  // The refund is registered: it is recorded whatever it takes, and only once.
  void confirm(int number) override {
    if (home_) {
      if (remoteRetTicket == 0) {
        const auto remote =
            db_.first("EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                      {t_.ticket, 0, QString(), 0, 0, 0, 0, 0, 0, 0, number, 0, 0});
        remoteRetTicket = remote ? remote->toInt("RRET_TICKET") : 0;
      }
      const auto row =
          home_->first("EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       {homeTicket_, t_.itogo, QString(), t_.price, t_.stTake, t_.komission,
                        t_.priceBag, 0, cashier_, desk_, number, t_.nds, t_.ndsBag});
      retTicket = row ? row->toInt("RRET_TICKET") : 0;
      if (t_.terminal > 0)
        home_->exec("UPDATE RET_TICKET SET TERMINAL = ? WHERE RET_TICKET = ?",
                    {t_.terminal, retTicket});
      return;
    }
    const auto row = db_.first("EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               {t_.ticket, t_.itogo, QString(), t_.price, t_.stTake, t_.komission,
                                t_.priceBag, 0, cashier_, desk_, number, t_.nds, t_.ndsBag});
    retTicket = row ? row->toInt("RRET_TICKET") : 0;
    if (t_.terminal > 0)
      db_.exec("UPDATE RET_TICKET SET TERMINAL = ? WHERE RET_TICKET = ?", {t_.terminal, retTicket});
  }
  QString notConfirmedText(int number) const override {
    return QStringLiteral("Возврат %1 не записан, билет %2").arg(number).arg(t_.ticket);
  }
  // The refund may have printed: the ticket stays sold (its sale is registered) and carries
  // the refund's own mark, so reconciliation records the refund, never a number into the sale.
  void markForReconciliation() override {
    db_.exec("UPDATE TICKET SET RECONCILE = ? WHERE TICKET = ?", {money::kMarkRefund, t_.ticket});
    if (home_)
      home_->exec("UPDATE TICKET SET RECONCILE = ? WHERE TICKET = ?",
                  {money::kMarkRefund, homeTicket_});
  }
  QString reconcileText() const override {
    return QStringLiteral("Сверить возврат билета %1").arg(t_.ticket);
  }
  int journalTicket() const override { return home_ ? homeTicket_ : t_.ticket; }

  int retTicket = 0;
  int remoteRetTicket = 0;

 private:
  db::Database& db_;
  const Sold& t_;
  int cashier_ = 0;
  int desk_ = 0;
  db::Database* home_ = nullptr;
  int homeTicket_ = 0;
};

AnnulOutcome TicketIssue::AnnulLastTicket(const QDateTime& now) {
  AnnulOutcome out;
  auto say = [&](const QString& text) {
    out.message = text;
    base::messages().showMessage(text);
  };
  if (last_.ticket <= 0) {
    say(kNoSale);
    return out;
  }
  // Two whole minutes on full timestamps: a receipt at 23:59 can be annulled at 00:01.
  const qint64 seconds = last_.receiptTime.secsTo(now);
  if (!last_.receiptTime.isValid() || seconds < 0 || seconds / 60 > kAnnulMinutes) {
    out.nothingHappened = true;
    return out;
  }
  db::Database& db = dm_.DbStation;
  std::optional<db::Row> row;
  try {
    if (db.inTransaction()) db.commit();
    row = db.first(
        "SELECT TICKET,CRUISE_WORK,PRICE,ST_TAKE,KOMISSION,PRICE_BAG,BAGGAGE,ITOGO,NDS,NDS_BAG,"
        "CHECK_INF,TERMINAL,RET_TICKET FROM TICKET WHERE TICKET = ?",
        {last_.ticket});
  } catch (const db::Error&) {
    say(kAnnulError);
    return out;
  }
  if (last_.annulled || !row || row->toInt("RET_TICKET") != 0) {
    last_.annulled = true;
    say(QStringLiteral(" Билет уже анулирован "));
    return out;
  }
  // The refund refers to the sale's receipt: its number in the ticket or, when that write
  // failed after printing, the number the window kept from the sale.
  const int saleReceipt = row->toInt("CHECK_INF") > 0 ? row->toInt("CHECK_INF") : last_.checkInf;
  const Sold t{last_.ticket,
               saleReceipt,
               row->toDouble("PRICE"),
               row->toDouble("ST_TAKE"),
               row->toDouble("KOMISSION"),
               row->toDouble("PRICE_BAG"),
               row->toDouble("ITOGO"),
               row->toDouble("NDS"),
               row->toDouble("NDS_BAG"),
               row->toInt("BAGGAGE"),
               row->toInt("TERMINAL")};

  Annulment op(db, t, dm_.CurCashier, dm_.CurCheckOut);
  const bool linked = last_.homeTicket > 0;
  if (linked) op.linked(dm_.DbCousin, last_.homeTicket);
  const money::Desk here = money::deskOf(dm_, reg_);
  // The annulment has always gone to the register, also in debug mode. Linked, its journal
  // and settlement belong to this station's database, like the sale's.
  const money::Desk desk{
      linked ? dm_.DbCousin : db, reg_, here.cashier, here.checkout, here.writeLog, true};
  const money::Result res = money::runOperation(desk, op);
  lastCheckNo_ = res.lastCheckNo;
  newCheckNo_ = res.newCheckNo;

  if (res.outcome == money::Outcome::Unknown) {
    // It is not annulled a second time.
    last_.annulled = true;
    say(QStringLiteral(" Неизвестно, напечатан ли возврат. Билет %1 сохранен для сверки ")
            .arg(last_.ticket));
    return out;
  }
  if (res.outcome != money::Outcome::Registered) {
    say(kAnnulError);
    return out;
  }

  last_.annulled = true;
  out.checkInf = res.newCheckNo;
  if (!res.confirmed)
    say(QStringLiteral(" Возврат по чеку %1 не записан в базу ").arg(res.newCheckNo));
  out.retTicket = op.retTicket;
  out.done = true;
  ClearCounter();
  if (!trips::RecountSeatsRetried(db, last_.cruiseWork)) say(kRecountError);
  return out;
}

}  // namespace sale
