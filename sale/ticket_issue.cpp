#include "sale/ticket_issue.h"

#include <QSettings>
#include <functional>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "fiscal/registration.h"
#include "money/zperiod.h"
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
const QString kCashError = QStringLiteral("Ошибка при записе информации о сумме денег в кассе ");
const QString kNoSale = QStringLiteral(" Продажи билета не было ");
const QString kAnnulError = QStringLiteral(" Ошибка при анулировании билета ");
const QString kRecountError = QStringLiteral("Ошибка при пересчете информации ");
const QString kFree = QStringLiteral("Свободное");

// How often a write that must not be lost is tried before it is journalled.
constexpr int kWriteAttempts = 3;

bool isSeatTaken(const db::Error& e) {
  return e.text().contains(QLatin1String("SEAT_TAKEN"));
}
bool isDopSeatFull(const db::Error& e) {
  return e.text().contains(QLatin1String("DOP_SEAT_FULL"));
}
// Another desk holds or has just changed the instance row: the same statement in a fresh
// transaction sees what it did.
bool isLockConflict(const db::Error& e) {
  const QString t = e.text().toLower();
  return t.contains(QLatin1String("update conflicts")) || t.contains(QLatin1String("deadlock")) ||
         t.contains(QLatin1String("lock conflict"));
}

// Runs work in a transaction of its own, trying again after a failure; false when every
// attempt failed. Whatever was pending on the connection is committed first, as the desk's
// one write transaction always was, so a retry never throws away someone else's work.
bool retried(db::Database& db, const std::function<void()>& work, int attempts = kWriteAttempts) {
  try {
    if (db.inTransaction()) db.commit();
  } catch (const db::Error&) {
  }
  for (int i = 0; i < attempts; ++i) {
    try {
      db::Database::Transaction t(db);
      work();
      t.commit();
      return true;
    } catch (const db::Error&) {
    }
  }
  return false;
}

QStringList pieces(const QString& text, int width) {
  QStringList out;
  if (text.trimmed().isEmpty()) return out;
  for (qsizetype i = 0; i < text.size(); i += width) out << text.mid(i, width);
  return out;
}

QString money(double v) {
  return base::moneyText(v);
}

struct Carrier {
  QString name, address, phone;
  int kodRep = 0;
};

struct Item {
  QString name;
  double amount = 0;
  int tax = 1;
};

}  // namespace

// Everything one confirmation carries between its steps.
struct TicketIssue::Sale {
  const SaleRequest& r;
  QDateTime now;
  int departure = 0;
  int seat = 0;          // the value stored in TICKET.SEAT
  bool extra = false;    // seat "0": an additional place
  bool transit = false;  // the instance is a transit one
  FareRecord fare;
  double total = 0;
  Carrier carrier;
  QString departureName;
  QString seatText;  // the receipt's
  int ticket = 0;    // the ticket recorded by this confirmation
  bool fiscal = false;
  bool remote = false;
  bool notRegistered = false;  // the register answered, without a new document number
  QString logText;

  explicit Sale(const SaleRequest& req) : r(req) {}
  bool card() const { return r.terminalReceipt > 0; }
  QString kind() const {
    if (r.information.trimmed().isEmpty() || r.fareInput.category == Full)
      return QStringLiteral("ПОЛНЫЙ");
    return fare.fare > 0 ? QStringLiteral("ЛЬГОТНЫЙ") : QStringLiteral("БЕСПЛАТНЫЙ");
  }
  QString departureText(const QString& gap) const {
    return r.date.toString(QStringLiteral("dd.MM.yy")) + gap +
           r.timeDept.toString(QStringLiteral("HH:mm"));
  }
  QStringList passengerLines() const {
    QStringList l;
    if (r.surname.trimmed().isEmpty()) return l;
    l << r.surname.trimmed()
      << QStringLiteral("Дата рождения ") + r.birth.toString(QStringLiteral("dd.MM.yyyy"));
    if (!r.documentName.trimmed().isEmpty()) l << r.documentName.trimmed();
    if (!r.documentData.trimmed().isEmpty()) l << r.documentData.trimmed();
    return l;
  }
};

TicketIssue::TicketIssue(desk::TDmSt& dm) : dm_(dm) {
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
  s.fiscal = dm_.QSetting.flag(QStringLiteral("CHECK_INF"));
  s.remote = r.remoteStation != 0;
  s.departure = r.departure > 0 ? r.departure : dm_.QSetting.toInt(QStringLiteral("STATION"));

  try {
    // Whatever the window left open is committed before anything of the sale is written,
    // as the desk's one write transaction always was.
    if (db.inTransaction()) db.commit();
    if (r.cruiseWork > 0 && trips::IsCruise_WorkClosed(db, r.cruiseWork)) {
      show(out, kClosed);
      return out;
    }
  } catch (const db::Error&) {
    show(out, kStatementError);
    return out;
  }

  if (!RecordSale(s, out)) {
    if (out.status == SaleStatus::SeatTaken || out.status == SaleStatus::Unknown) return out;
    SaleFailed(s, out);
    return out;
  }

  // The sale stands from here on; what follows only brings counts and figures up to date.
  try {
    db::Database::Transaction t(db);
    trips::RecountSeats(db, r.cruiseWork, true);
    t.commit();
  } catch (const db::Error&) {
    show(out, kStatementError);
  }
  if (s.fiscal && !s.remote && s.ticket > 0) writeCashFigures(s.ticket);

  ++count_;
  sum_ += s.total;
  if (r.placeholder > 0) groupSum += s.total;
  out.status = SaleStatus::Sold;
  out.ticket = s.ticket;
  out.total = s.total;
  out.fare = s.fare;

  if (s.extra)
    out.resetWindow = true;
  else
    proposeNext(s, out);
  return out;
}

void TicketIssue::proposeNext(const Sale& s, SaleOutcome& out) {
  try {
    trips::SeatState local;
    trips::SeatState& state = s.r.seatState ? *s.r.seatState : local;
    const int next = trips::SuggestSeat(
        dm_.DbStation, state,
        {s.r.cruiseWork, s.departure, s.r.destination, s.r.trip, s.r.date, s.r.today},
        trips::SeatSettings::read(dm_.DbStation));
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

    // The seat once more, right before recording (INS_TICKET decides in the end).
    if (r.placeholder == 0 && n != 0) {
      const auto sold = db.first(
          "SELECT TICKET FROM TICKET WHERE (CRUISE_WORK = ?) AND (SEAT = ?) AND (FROM_ST = ?) "
          "AND ((RET_TICKET IS NULL) OR (RET_TICKET = 0))",
          {r.cruiseWork, n, s.departure});
      if (sold) {
        show(out, kSeatSold);
        out.status = SaleStatus::SeatTaken;
        proposeNext(s, out);
        return false;
      }
    }
    if (n > r.trip.rseat) {
      show(out, QStringLiteral(" Превышение допустимого к-ва мест "));
      return false;
    }

    if (!CalcFare(db, r.fareInput, FareSettings::read(db), s.fare)) return false;
    s.total = s.fare.total();

    const auto cw = db.first(
        "SELECT CLOSED,CARRIER,DOP_SEAT,TRANSIT FROM CRUISE_WORK "
        "WHERE CRUISE_WORK = ?",
        {r.cruiseWork});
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
    if (const auto c = db.first("SELECT NAME,PHONE,ADRES,KOD_REP FROM CARRIER WHERE CARRIER = ?",
                                {cw->toInt("CARRIER")})) {
      s.carrier.name = c->toString("NAME").trimmed();
      s.carrier.address = c->toString("ADRES").trimmed();
      s.carrier.phone = c->toString("PHONE").trimmed();
      s.carrier.kodRep = c->toInt("KOD_REP");
    }
    if (s.extra) {
      const int extras =
          db.scalar(
                "SELECT COUNT(*) FROM TICKET WHERE (CRUISE_WORK = ?) AND (SEAT = -99) AND "
                "((RET_TICKET IS NULL) OR (RET_TICKET = 0))",
                {r.cruiseWork})
              .toInt();
      if (extras >= cw->toInt("DOP_SEAT")) {
        show(out, kAllSold);
        return false;
      }
      s.seat = -99;
    } else {
      s.seat = n;
    }
    s.seatText = ReceiptSeatText(r.seatText, s.transit);
    s.departureName = dm_.GetStationName(s.departure).trimmed();
    s.logText = QStringLiteral(">Ведомость:") + QString::number(r.cruiseWork) +
                QStringLiteral(">Место:") + r.seatText.trimmed() + QStringLiteral(">Рейс:") +
                r.tripNomer.trimmed() + QStringLiteral(">Отправление:") + s.departureName +
                QStringLiteral(">Назначение:") + r.destinationText.trimmed() +
                QStringLiteral(">Отправление:") + s.departureText(QStringLiteral("  ")) +
                QStringLiteral(">Перевозчик:") + s.carrier.name + QStringLiteral(">Усл пер:") +
                money(s.fare.fare) + QStringLiteral(">Багаж:") + money(s.fare.priceBag) +
                QStringLiteral(">Ст сбор:") + money(s.fare.stTake) + QStringLiteral(">Пред прод:") +
                money(s.fare.komission);

    // The register must answer before a ticket is written for it.
    if (s.fiscal && !dm_.Fp.FpDocInfo().ok) return false;
  } catch (const db::Error&) {
    if (db.inTransaction()) db.rollback();
    show(out, kRecordError);
    return false;
  }

  if (!recordTicket(s, out)) return false;

  if (!s.fiscal) {
    show(out, QStringLiteral(" Печатаю "));
    dm_.WriteLog(s.logText + QStringLiteral(">Код:1"), dm_.CurCheckOut);
    last_ = {s.ticket, r.cruiseWork, 0, r.terminalReceipt, s.total, s.now, false};
    return true;
  }

  // The receipt: the driver service's request, or the automation driver's calls.
  const int desk = dm_.CurCheckOut;
  const int mode = dm_.Fp.driver.DriverMode;
  const QStringList info = pieces(r.information.trimmed(), 30);
  const QStringList passenger = s.passengerLines();

  if (s.total <= 0 && !dm_.Fp.usesService()) {
    // A free ticket is a text document: it has its own numbers, read from the second ten
    // characters of the documents information.
    fiscal::AutomationDriver* d = dm_.Fp.OleDriver();
    if (!d) {
      show(out, kPrintError);
      return false;
    }
    const QString before = d->GetDocumentsInfo();
    const int n0 = fiscal::FiscalClient::StripLeadingZeros(before.left(10)).toInt();
    const int t0 = fiscal::FiscalClient::StripLeadingZeros(before.mid(10, 10)).toInt();
    if (dm_.Fp.writeLog) dm_.Fp.writeLog(fiscal::registrationLogLine(s.logText, n0, 1));
    bool printed = d->OpenTextDocument() == 1;
    if (!printed) dm_.Fp.ShowDriverError();
    QStringList lines{QStringLiteral("          Рейс ") + r.tripNomer.trimmed(),
                      r.routeName.trimmed(), QStringLiteral("БЕСПЛАТНЫЙ")};
    lines << info << QStringLiteral("Место ") + s.seatText
          << QStringLiteral(" ") + dm_.QSetting.NStation.trimmed()
          << QStringLiteral("    ") + r.destinationText.trimmed() << QStringLiteral("Отправление")
          << s.departureText(QStringLiteral("   ")) << QString() << s.carrier.name
          << s.carrier.address << QStringLiteral("Tел ") + s.carrier.phone << QString()
          << QStringLiteral("  СУММА  0,00 РУБ") << QString();
    for (const QString& l : lines) {
      if (!printed) break;
      printed = dm_.Fp.DriverStep(d->FreeTextLine(1, 0, 0, l));
    }
    if (printed) printed = dm_.Fp.DriverStep(d->CloseTextDocument(0));
    const int t1 =
        fiscal::FiscalClient::StripLeadingZeros(d->GetDocumentsInfo().mid(10, 10)).toInt();
    lastCheckNo_ = t0;
    newCheckNo_ = t1;
    return afterReceipt(s, out, t0, t1);
  }

  std::vector<Item> items = {
      {QStringLiteral("Усл. перевозчика"), s.fare.fare, s.fare.taxNumber},
      {QStringLiteral("Багаж x ") + QString::number(s.fare.baggage), s.fare.priceBag,
       s.fare.taxNumber},
      {QStringLiteral("Автостанц сбор"), s.fare.stTake, s.fare.taxNumber},
      {QStringLiteral("Усл пред прод"), s.fare.komission, s.fare.taxNumber},
      {QStringLiteral("НДС"), s.fare.nds, 2},
      {QStringLiteral("НДС багаж"), s.fare.ndsBag, 2},
  };
  const QStringList automationNames = {
      QStringLiteral("Усл перевозчика"), QStringLiteral("Багаж"), QStringLiteral("Автостанц сбор"),
      QStringLiteral("Усл пред прод"),   QStringLiteral("НДС"),   QStringLiteral("НДС багаж")};

  fiscal::FunctionReceipt receipt(
      [&]() {
        fiscal::ServiceReceipt sr;
        sr.header << QStringLiteral("Кассир : ") + dm_.CashierName.trimmed() +
                         QStringLiteral("  ") + dm_.CheckOutName.trimmed()
                  << QStringLiteral("Рейс ") + r.tripNomer.trimmed() << r.routeName.trimmed()
                  << s.kind() << info << passenger << QStringLiteral("Место ") + s.seatText
                  << s.departureName << r.destinationText.trimmed()
                  << QStringLiteral("Отправление:") + s.departureText(QStringLiteral("  "))
                  << s.carrier.name;
        if (!s.carrier.address.isEmpty()) sr.header << s.carrier.address;
        if (!s.carrier.phone.isEmpty()) sr.header << QStringLiteral("Тел ") + s.carrier.phone;
        fiscal::Json list = fiscal::Json::array();
        for (const Item& i : items)
          if (i.amount > 0)
            list.push_back(fiscal::FiscalClient::FpItem(i.name, i.tax, 1, i.amount));
        // A free ticket still goes out as a receipt, with its fare at 0.00, so that it has a
        // number like every other ticket.
        if (list.empty())
          list.push_back(fiscal::FiscalClient::FpItem(items[0].name, items[0].tax, 1, 0));
        sr.receipt = fiscal::FiscalClient::FpReceipt(list, false, s.card() ? 0 : s.total,
                                                     s.card() ? s.total : 0,
                                                     fiscal::ReceiptOrder::CashFirst);
        sr.footer << QStringLiteral("--------------") << QStringLiteral("доп. инф. на сайте :")
                  << QStringLiteral("   ") + webSite << QStringLiteral("--------------");
        return sr;
      },
      [&](fiscal::AutomationDriver& d, fiscal::FiscalClient& c) {
        d.PutToDisplay(QStringLiteral("СУМА"), money(s.total));
        d.SetTaxesCalcMode(1);
        d.SetTableMode(0);
        d.SetCheckMessagesMode(1);
        if (d.OpenCheck(desk) != 1) {
          base::messages().showMessage(QStringLiteral("Не удается открыть чек"));
          return false;
        }
        QStringList lines{QStringLiteral("Касир ") + dm_.CashierName.trimmed(),
                          QStringLiteral("          Рейс ") + r.tripNomer.trimmed(),
                          r.routeName.trimmed(), s.kind()};
        lines << info << passenger << QStringLiteral("Место ") + s.seatText << s.departureName
              << r.destinationText.trimmed() << QStringLiteral("Отправление")
              << s.departureText(QStringLiteral("  ")) << QString() << s.carrier.name
              << s.carrier.address << QStringLiteral("Tел ") + s.carrier.phone << QString();
        for (const QString& l : lines)
          if (!c.DriverStep(d.FreeTextLine(1, 0, 0, l))) return false;
        for (size_t i = 0; i < items.size(); ++i) {
          if (items[i].amount <= 0) continue;
          if (!c.DriverStep(d.FiscalLine(automationNames[int(i)], 0,
                                         base::moneyKopecks(items[i].amount), 0, mode, mode,
                                         int(i) + 1)))
            return false;
        }
        const QStringList bottom{QStringLiteral("--------------"),
                                 QStringLiteral("Доп. инф. на сайте :"),
                                 QStringLiteral("   ") + webSite, QStringLiteral("--------------")};
        for (int i = 0; i < bottom.size(); ++i)
          if (!c.DriverStep(d.SetCheckBottomLineEx(i, 0, 0, bottom[i]))) return false;
        return c.DriverStep(s.card() ? d.CloseCheckEx(0, base::moneyKopecks(s.total), 0, 0, 0)
                                     : d.CloseCheck());
      });

  fiscal::Registration reg = dm_.Fp.RegisterOperation(s.logText, 1, receipt);
  lastCheckNo_ = reg.LastCheckNo;
  newCheckNo_ = reg.NewCheckNo;
  if (reg.outcome == fiscal::Outcome::Unknown) {
    // The number could not be read after the receipt went out: one more reading may still
    // tell.
    const fiscal::DocInfo again = dm_.Fp.FpDocInfo();
    if (again.ok) {
      reg.NewCheckNo = again.lastNumber;
      newCheckNo_ = again.lastNumber;
      reg.outcome = again.lastNumber > 0 && again.lastNumber != reg.LastCheckNo
                        ? fiscal::Outcome::Registered
                        : fiscal::Outcome::NotRegistered;
    }
  }
  if (reg.outcome == fiscal::Outcome::Unknown) {
    keepForReconciliation(s, out);
    return false;
  }
  return afterReceipt(s, out, reg.LastCheckNo, reg.NewCheckNo);
}

bool TicketIssue::recordTicket(Sale& s, SaleOutcome& out) {
  const SaleRequest& r = s.r;
  db::Database& db = dm_.DbStation;
  const int cashier = s.remote ? 0 : dm_.CurCashier;
  const QString docDiscount = r.information.trimmed();
  const QVariant birth = r.birth.isValid() ? QVariant(r.birth) : db::nullDate();
  const QVariant terminal = r.terminalReceipt > 0 ? QVariant(r.terminalReceipt) : QVariant(0);

  // Another desk selling on the same instance makes the lock wait and then conflict; the
  // sale is tried again in a fresh transaction, which then sees that desk's ticket.
  for (int attempt = 0;; ++attempt) {
    try {
      db::Database::Transaction t(db);
      if (r.placeholder > 0) {
        const int rows = db.exec(
            "UPDATE TICKET SET CRUISE_WORK = ?, PRICE = ?, ST_TAKE = ?, KOMISSION = ?, "
            "BAGGAGE = ?, PRICE_BAG = ?, DISCOUNT = ?, DOC_DISCOUNT = ?, SUM_DISCOUNT = ?, "
            "ITOGO = ?, NDS = ?, NDS_BAG = ?, FROM_ST = ?, TO_ST = ?, CASHIER = ?, CHECKOUT = ?, "
            "TIME_DEPT = ?, TIME_ARR = ?, CHECK_INF = 0 WHERE TICKET = ? AND BAGGAGE = -1",
            {r.cruiseWork, s.fare.fare, s.fare.stTake, s.fare.komission, s.fare.baggage,
             s.fare.priceBag, s.fare.category, docDiscount, s.fare.discount, s.total, s.fare.nds,
             s.fare.ndsBag, s.departure, r.destination, cashier, dm_.CurCheckOut, r.timeDept,
             r.timeArr, r.placeholder});
        if (rows != 1) throw db::Error(QStringLiteral("the placeholder of the seat is gone"));
        s.ticket = r.placeholder;
      } else {
        const auto row = db.first(
            "EXECUTE PROCEDURE INS_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {r.cruiseWork, s.seat, s.fare.fare, s.fare.stTake, s.fare.komission, s.fare.baggage,
             s.fare.priceBag, s.fare.category, docDiscount, s.fare.discount, s.total, r.destination,
             cashier, dm_.CurCheckOut, r.timeDept, r.timeArr, db::nullInt(), s.departure});
        s.ticket = row ? row->toInt("RTICKET") : 0;
        if (s.ticket <= 0) throw db::Error(QStringLiteral("INS_TICKET returned no ticket"));
        db.exec("UPDATE TICKET SET NDS = ?, NDS_BAG = ? WHERE TICKET = ?",
                {s.fare.nds, s.fare.ndsBag, s.ticket});
      }
      if (r.benefit > 0)
        db.exec("UPDATE TICKET SET INF_DISCOUNT = ? WHERE TICKET = ?", {r.benefit, s.ticket});
      if (s.remote)
        db.exec("UPDATE TICKET SET STATION = ? WHERE TICKET = ?", {dm_.ReportCode, s.ticket});
      db.exec("UPDATE TICKET SET TERMINAL = ? WHERE TICKET = ?", {terminal, s.ticket});
      db.exec("UPDATE TICKET SET DOC = ?, FIO = ?, INF_DOC = ?, BIRTH = ? WHERE TICKET = ?",
              {r.documentName.trimmed(), r.surname.trimmed(), r.documentData.trimmed(), birth,
               s.ticket});
      t.commit();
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
      if (isLockConflict(e)) {
        if (attempt + 1 < kWriteAttempts) continue;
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

bool TicketIssue::afterReceipt(Sale& s, SaleOutcome& out, int n0, int n1) {
  db::Database& db = dm_.DbStation;
  if (n1 < 1 || n1 == n0) {
    s.notRegistered = true;
    retried(db, [&] {
      db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT) VALUES(?,?)",
              {dm_.CurCashier, dm_.CurCheckOut});
    });
    return false;
  }

  // Registered: from here the ticket is a sale whatever else fails.
  out.checkInf = n1;
  last_ = {s.ticket, s.r.cruiseWork, n1, s.r.terminalReceipt, s.total, s.now, false};
  const bool written = retried(db, [&] {
    db.exec("UPDATE TICKET SET CHECK_INF = ? WHERE TICKET = ?", {n1, s.ticket});
  });
  if (!written) {
    // Journalled with the ticket and its number, so that nothing removes it as unregistered
    // and the number can be set by hand.
    retried(db, [&] {
      db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF) VALUES(?,?,?,?,?)",
              {dm_.CurCashier, dm_.CurCheckOut, n1, s.ticket,
               QStringLiteral("Чек %1 не записан в билет %2").arg(n1).arg(s.ticket)});
    });
    show(out, QStringLiteral(" Номер чека %1 не записан в билет %2 ").arg(n1).arg(s.ticket));
  }
  if (s.r.seatState) {
    try {
      trips::BuildSeatState(db, *s.r.seatState, s.r.cruiseWork, s.departure, s.r.destination,
                            s.r.trip, trips::SeatSettings::read(db));
    } catch (const db::Error&) {
    }
  }
  // The register period's last receipt number: the period the ticket joined when recorded.
  if (!s.remote) {
    retried(db, [&] {
      int period = db.scalar("SELECT Z_OTCH FROM TICKET WHERE TICKET = ?", {s.ticket}).toInt();
      if (period <= 0) period = money::ZPeriodOf(db, dm_.CurCashier, dm_.CurCheckOut).period;
      if (period > 0) db.exec("UPDATE Z_OTCH SET CHECK_INF = ? WHERE Z_OTCH = ?", {n1, period});
    });
  } else if (dm_.DbCousin.isOpen()) {
    retried(dm_.DbCousin, [&] {
      const int period = money::ZPeriodOf(dm_.DbCousin, dm_.CurCashier, dm_.CurCheckOut).period;
      if (period > 0)
        dm_.DbCousin.exec("UPDATE Z_OTCH SET CHECK_INF = ? WHERE Z_OTCH = ?", {n1, period});
    });
  }
  return true;
}

void TicketIssue::keepForReconciliation(Sale& s, SaleOutcome& out) {
  db::Database& db = dm_.DbStation;
  out.status = SaleStatus::Unknown;
  out.ticket = s.ticket;
  out.total = s.total;
  out.fare = s.fare;
  retried(db, [&] { db.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {s.ticket}); });
  retried(db, [&] {
    db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,TICKET,INF) VALUES(?,?,?,?)",
            {dm_.CurCashier, dm_.CurCheckOut, s.ticket,
             QStringLiteral("Сверить билет %1").arg(s.ticket)});
  });
  // It cannot be annulled: its receipt number is not known.
  last_ = {};
  show(
      out,
      QStringLiteral(" Неизвестно, напечатан ли чек. Билет %1 сохранен для сверки ").arg(s.ticket));
  try {
    db::Database::Transaction t(db);
    trips::RecountSeats(db, s.r.cruiseWork, true);
    t.commit();
  } catch (const db::Error&) {
  }
  proposeNext(s, out);
}

void TicketIssue::SaleFailed(Sale& s, SaleOutcome& out) {
  db::Database& db = dm_.DbStation;
  if (db.inTransaction()) db.rollback();
  retried(db, [&] {
    db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,INF,TICKET) VALUES(?,?,?,?)",
            {dm_.CurCashier, dm_.CurCheckOut,
             QStringLiteral("Удалить билет ") + QString::number(s.ticket),
             s.ticket > 0 ? QVariant(s.ticket) : db::nullInt()});
  });
  show(out, kPrintError);
  out.status = s.notRegistered ? SaleStatus::NotRegistered : SaleStatus::Refused;
  if (s.r.placeholder > 0) {
    // The group keeps its seat: the placeholder goes back to what it was.
    if (s.ticket > 0)
      retried(db, [&] {
        db.exec("UPDATE TICKET SET BAGGAGE = -1, ITOGO = 0 WHERE TICKET = ? AND CHECK_INF = 0",
                {s.ticket});
      });
    return;
  }
  if (s.ticket > 0) {
    // Only this confirmation's own ticket, only while no receipt number stands in it, and
    // never one kept for reconciliation.
    retried(db, [&] {
      db.exec(
          "DELETE FROM TICKET WHERE (TICKET = ?) AND (CHECK_INF = 0) AND "
          "((RECONCILE IS NULL) OR (RECONCILE <> 'T'))",
          {s.ticket});
    });
    s.ticket = 0;
    last_ = {};
  }
  if (!out.resetWindow) proposeNext(s, out);
}

void TicketIssue::writeCashFigures(int ticket) {
  db::Database& db = dm_.DbStation;
  double cash = 0;
  if (dm_.Fp.usesService()) {
    const fiscal::CycleState st = dm_.Fp.FpCycleState();
    if (!st.ok) return;
    cash = st.cash;
  } else if (fiscal::AutomationDriver* d = dm_.Fp.OleDriver()) {
    cash = fiscal::FiscalClient::ParseCashInfo(d->GetCashInfo(), true);
  } else {
    return;
  }
  try {
    db::Database::Transaction t(db);
    const double computed = money::ZPeriodCash(db, dm_.CurCheckOut, dm_.CurCashier);
    db.exec("UPDATE TICKET SET M_CASHBOX = ?,M_COMP = ? WHERE TICKET = ?",
            {base::moneyRounded(cash), base::moneyRounded(computed), ticket});
    t.commit();
  } catch (const db::Error&) {
    base::messages().showMessage(kCashError);
  }
}

// ---------------------------------------------------------------- annulment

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
  if (!last_.receiptTime.isValid() || seconds < 0 || seconds / 60 > 2) {
    out.nothingHappened = true;
    return out;
  }
  db::Database& db = dm_.DbStation;
  std::optional<db::Row> t;
  try {
    if (db.inTransaction()) db.commit();
    t = db.first(
        "SELECT TICKET,CRUISE_WORK,PRICE,ST_TAKE,KOMISSION,PRICE_BAG,BAGGAGE,ITOGO,NDS,NDS_BAG,"
        "CHECK_INF,TERMINAL,RET_TICKET FROM TICKET WHERE TICKET = ?",
        {last_.ticket});
  } catch (const db::Error&) {
    say(kAnnulError);
    return out;
  }
  if (last_.annulled || !t || t->toInt("RET_TICKET") != 0) {
    last_.annulled = true;
    say(QStringLiteral(" Билет уже анулирован "));
    return out;
  }
  const int check = t->toInt("CHECK_INF");
  const double price = t->toDouble("PRICE"), stTake = t->toDouble("ST_TAKE"),
               komission = t->toDouble("KOMISSION"), priceBag = t->toDouble("PRICE_BAG"),
               itogo = t->toDouble("ITOGO"), nds = t->toDouble("NDS"),
               ndsBag = t->toDouble("NDS_BAG");
  const int pieces = t->toInt("BAGGAGE");
  const int terminal = t->toInt("TERMINAL");
  const bool card = terminal > 0;
  const int desk = dm_.CurCheckOut;
  const int mode = dm_.Fp.driver.DriverMode;
  const QString number = QString::number(check);

  const QString logText = QStringLiteral(">По чеку:") + number + QStringLiteral(">Усл пер:") +
                          money(price) + QStringLiteral(">Ст сбор:") + money(stTake) +
                          QStringLiteral(">Багаж:") + money(priceBag) +
                          QStringLiteral(">Пред прод:") + money(komission);

  fiscal::Registration reg;
  if (itogo <= 0 && !dm_.Fp.usesService()) {
    fiscal::AutomationDriver* d = dm_.Fp.OleDriver();
    if (!d) {
      say(kAnnulError);
      return out;
    }
    const QString before = d->GetDocumentsInfo();
    reg.LastCheckNo = fiscal::FiscalClient::StripLeadingZeros(before.mid(10, 10)).toInt();
    if (dm_.Fp.writeLog)
      dm_.Fp.writeLog(fiscal::registrationLogLine(
          logText, fiscal::FiscalClient::StripLeadingZeros(before.left(10)).toInt(), 11));
    bool ok =
        dm_.Fp.DriverStep(d->OpenTextDocument() == 1 ? 1 : 0) &&
        dm_.Fp.DriverStep(d->FreeTextLine(1, 0, 0, QStringLiteral("Возвр по чеку ") + number)) &&
        dm_.Fp.DriverStep(d->CloseTextDocument(0));
    (void)ok;
    reg.NewCheckNo =
        fiscal::FiscalClient::StripLeadingZeros(d->GetDocumentsInfo().mid(10, 10)).toInt();
    reg.outcome = reg.NewCheckNo > 0 && reg.NewCheckNo != reg.LastCheckNo
                      ? fiscal::Outcome::Registered
                      : fiscal::Outcome::NotRegistered;
  } else {
    const std::vector<Item> items = {
        {QStringLiteral("Усл перевозчика"), price, 1},
        {QStringLiteral("Автост сбор"), stTake, 1},
        {QStringLiteral("Багаж x ") + QString::number(pieces), priceBag, 1},
        {QStringLiteral("Усл пред прод"), komission, 1},
        {QStringLiteral("НДС"), nds, 2},
        {QStringLiteral("НДС Багаж"), ndsBag, 2},
    };
    fiscal::FunctionReceipt receipt(
        [&]() {
          fiscal::ServiceReceipt sr;
          sr.header << QStringLiteral("Возврат по чеку : ") + number
                    << QStringLiteral("Возврат без удержаний");
          fiscal::Json list = fiscal::Json::array();
          for (const Item& i : items)
            if (i.amount > 0)
              list.push_back(fiscal::FiscalClient::FpItem(i.name, i.tax, 1, i.amount));
          if (list.empty())
            list.push_back(fiscal::FiscalClient::FpItem(items[0].name, items[0].tax, 1, 0));
          sr.receipt =
              fiscal::FiscalClient::FpReceipt(list, true, card ? 0 : itogo, card ? itogo : 0);
          return sr;
        },
        [&](fiscal::AutomationDriver& d, fiscal::FiscalClient& c) {
          d.SetTaxesCalcMode(1);
          d.SetTableMode(0);
          d.SetCheckMessagesMode(1);
          d.SetReturnCheckNumber(check);
          if (d.OpenReturnCheck(desk) != 1) {
            c.ShowDriverError();
            return false;
          }
          if (!c.DriverStep(d.FreeTextLine(1, 0, 0, QStringLiteral("Возвр по чеку ") + number)) ||
              !c.DriverStep(d.FreeTextLine(1, 0, 0, QStringLiteral("Возврат без удержаний "))))
            return false;
          for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].amount <= 0) continue;
            if (!c.DriverStep(d.FiscalLine(items[i].name, 0, base::moneyKopecks(items[i].amount), 0,
                                           mode, mode, int(i) + 1)))
              return false;
          }
          if (!c.DriverStep(d.SetCheckBottomLineEx(0, 0, 0, QStringLiteral("   ВОЗВРАТ "))) ||
              !c.DriverStep(d.SetCheckBottomLineEx(1, 0, 0, QStringLiteral("   УДЕРЖАНО 0.00 "))))
            return false;
          return c.DriverStep(card ? d.CloseCheckEx(0, base::moneyKopecks(itogo), 0, 0, 0)
                                   : d.CloseCheck());
        });
    reg = dm_.Fp.RegisterOperation(logText, 11, receipt);
  }
  lastCheckNo_ = reg.LastCheckNo;
  newCheckNo_ = reg.NewCheckNo;

  if (reg.outcome == fiscal::Outcome::Unknown) {
    // The refund may have printed: the ticket is kept as sold and marked, so the cashier
    // settles it against the register's journal; it is not annulled a second time.
    last_.annulled = true;
    retried(db, [&] {
      db.exec("UPDATE TICKET SET RECONCILE = 'T' WHERE TICKET = ?", {last_.ticket});
      db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,TICKET,INF) VALUES(?,?,?,?)",
              {dm_.CurCashier, dm_.CurCheckOut, last_.ticket,
               QStringLiteral("Сверить возврат билета %1").arg(last_.ticket)});
    });
    say(QStringLiteral(" Неизвестно, напечатан ли возврат. Билет %1 сохранен для сверки ")
            .arg(last_.ticket));
    return out;
  }
  if (reg.outcome != fiscal::Outcome::Registered) {
    say(kAnnulError);
    return out;
  }

  // The refund is registered: it is recorded whatever it takes, and only once.
  last_.annulled = true;
  out.checkInf = reg.NewCheckNo;
  int ret = 0;
  const bool written = retried(db, [&] {
    const auto row = db.first("EXECUTE PROCEDURE INS_RET_TICKET (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                              {last_.ticket, itogo, QString(), price, stTake, komission, priceBag,
                               0, dm_.CurCashier, dm_.CurCheckOut, reg.NewCheckNo, nds, ndsBag});
    ret = row ? row->toInt("RRET_TICKET") : 0;
    if (card) db.exec("UPDATE RET_TICKET SET TERMINAL = ? WHERE RET_TICKET = ?", {terminal, ret});
  });
  if (!written) {
    retried(db, [&] {
      db.exec("INSERT INTO REPORT_ER(CASHIER,CHECKOUT,CHECK_INF,TICKET,INF) VALUES(?,?,?,?,?)",
              {dm_.CurCashier, dm_.CurCheckOut, reg.NewCheckNo, last_.ticket,
               QStringLiteral("Возврат %1 не записан, билет %2")
                   .arg(reg.NewCheckNo)
                   .arg(last_.ticket)});
    });
    say(QStringLiteral(" Возврат по чеку %1 не записан в базу ").arg(reg.NewCheckNo));
  }
  out.retTicket = ret;
  out.done = true;
  ClearCounter();
  try {
    db::Database::Transaction tr(db);
    trips::RecountSeats(db, last_.cruiseWork, true);
    tr.commit();
  } catch (const db::Error&) {
    say(kRecountError);
  }
  return out;
}

// ---------------------------------------------------------------- caption and counter

QString TicketIssue::StatusCaption(int remoteStation) {
  if (remoteStation != 0) return {};
  db::Database& db = dm_.DbStation;
  try {
    const double cash = money::ZPeriodCash(db, dm_.CurCheckOut, dm_.CurCashier);
    const int period = money::ZPeriodOf(db, dm_.CurCashier, dm_.CurCheckOut).period;
    const money::ZTotals z =
        money::ZPeriodSums(db, dm_.CurCashier, dm_.CurCheckOut, money::TerminalFilter::All, period);
    return QStringLiteral("В кассе ") + money(cash) + QStringLiteral(" Продано ") +
           QString::number(z.tickets) + QStringLiteral(" Принято ") +
           QString::number(z.returnsCount) + QStringLiteral(" Сумма за резерв ") + money(groupSum) +
           QStringLiteral(" Порт = ") + QString::number(dm_.Fp.FpPort);
  } catch (const db::Error&) {
    return {};
  }
}

QString TicketIssue::CounterText() const {
  return QStringLiteral("Счетчик ") + QString::number(count_) + QStringLiteral(" на сумму ") +
         money(sum_);
}

void TicketIssue::ClearCounter() {
  count_ = 0;
  sum_ = 0;
}

// ---------------------------------------------------------------- clean-up and reconciliation

int TicketIssue::DeleteUnregistered(int cruiseWork) {
  if (!dm_.QSetting.flag(QStringLiteral("DEL_ZERO")) ||
      !dm_.QSetting.flag(QStringLiteral("CHECK_INF")))
    return 0;
  db::Database& db = dm_.DbStation;
  int rows = 0;
  retried(
      db,
      [&] {
        rows = db.exec(
            "DELETE FROM TICKET WHERE (CRUISE_WORK = ?) AND (CHECK_INF = 0) AND (SEAT > 0) AND "
            "(ITOGO > 0) AND (ITOGO IS NOT NULL) AND (BAGGAGE <> -1) AND (CHECKOUT = ?) AND "
            "((RECONCILE IS NULL) OR (RECONCILE <> 'T')) AND NOT EXISTS (SELECT 1 FROM REPORT_ER E "
            "WHERE (E.TICKET = TICKET.TICKET) AND (E.CHECK_INF > 0))",
            {cruiseWork, dm_.CurCheckOut});
      },
      1);
  return rows;
}

std::vector<ReconcileTicket> TicketsToReconcile(db::Database& db, int desk) {
  std::vector<ReconcileTicket> out;
  for (const db::Row& r :
       db.query("SELECT TICKET, CRUISE_WORK, SEAT, ITOGO, DAT, CASHIER FROM TICKET "
                "WHERE (CHECKOUT = ?) AND (RECONCILE = 'T') ORDER BY TICKET",
                {desk}))
    out.push_back({r.toInt("TICKET"), r.toInt("CRUISE_WORK"), r.toInt("SEAT"), r.toDouble("ITOGO"),
                   r.toDateTime("DAT"), r.toInt("CASHIER")});
  return out;
}

QStringList ReconcileText(const std::vector<ReconcileTicket>& tickets) {
  QStringList lines;
  if (tickets.empty()) return lines;
  lines << QStringLiteral("Сверьте с журналом кассового аппарата билеты:");
  for (const ReconcileTicket& t : tickets)
    lines << QStringLiteral("Билет %1  ведомость %2  место %3  сумма %4  %5")
                 .arg(t.ticket)
                 .arg(t.cruiseWork)
                 .arg(t.seat)
                 .arg(base::moneyText(t.itogo),
                      t.sold.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
  return lines;
}

void MarkReconciled(db::Database& db, int ticket, int checkInf) {
  db::Database::Transaction t(db);
  if (checkInf > 0)
    db.exec("UPDATE TICKET SET CHECK_INF = ?, RECONCILE = NULL WHERE TICKET = ?",
            {checkInf, ticket});
  else
    db.exec("UPDATE TICKET SET RECONCILE = NULL WHERE TICKET = ?", {ticket});
  t.commit();
}

}  // namespace sale
