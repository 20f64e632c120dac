/*
 * Runs the return window: builds its widgets, declares the fields' order, hints and keys, and
 * drives one return at a time through TicketReturn. Search finds the ticket and its baggage
 * extras, and decide builds the DecisionInput and calls decideReturn. The decision then either
 * stops (Refused, ZeroFare), executes at once (NoDeduction), or waits for the cashier's ДА, which
 * confirmYes executes. Finish processes the extras only when the ticket's own return stands,
 * recounts the seats and resets. ticket_, extras_, decision_, mode_ and cruiseWork_ carry state
 * between these steps, and reset clears them.
 */
#include "returns/ui/fm_ret_ticket.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/messages.h"
#include "base/money.h"
#include "desk/ui/remote_station.h"
#include "money/ui/fm_control_z.h"
#include "ui/filters.h"

namespace returns {

namespace {

// The leading and trailing spaces are part of the text the cashier sees.
const QString kNoReceipt = QStringLiteral(" Не указан номер чека ");
const QString kNoNomer = QStringLiteral(" Не указан номер рейса ");
const QString kDateGone = QStringLiteral(" Текущая дата больше даты отправления ");
const QString kNoStation = QStringLiteral("Необходимо указать станцию продажи билета ");
const QString kNoBasis = QStringLiteral(" Не указано основание ");
const QString kNoInput = QStringLiteral("Отсутствует информация для возврата билета ");
const QString kNoInfo = QStringLiteral(" Отсутствует информация ");
const QString kReturned = QStringLiteral(" Билет уже возвращен ");
const QString kNoExtraTickets = QStringLiteral("Отсутствуют билеты на доп багаж. Продолжить ");
const QString kCashInstead = QStringLiteral("Недостаточно бн денег. Выдать наличными ");
const QString kZeroFare = QStringLiteral(" Сумма по чеку = 0 ");

// Column order of the extras table; kColumns is the count the table is created with.
enum ExtraColumn { kSold, kNumber, kPieces, kSum, kStation, kTripDate, kHanded, kColumns };

void say(const QString& text) {
  base::messages().showMessage(text);
}

}  // namespace

// Members initialise in header order (dm_, remote_, reg_, ret_), so reg_ exists before ret_ takes
// a reference to it.
TFmRetTicket::TFmRetTicket(desk::TDmSt& dm, int remoteCode, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Возврат билета"), parent),
      dm_(dm),
      remote_(remoteCode),
      reg_(dm.Fp),
      ret_(std::make_unique<TicketReturn>(dm, reg_)) {
  setObjectName(QStringLiteral("TFmRet_Ticket"));
  // Default hooks, which tests can replace; clock must be set before today() is first called a few
  // lines below.
  chooseRemoteStation = [this] { return desk::ChooseRemoteStation(dm_); };
  clock = [] { return QDateTime::currentDateTime(); };
  build();
  declare();
  DtRet->setDate(today());
  // LInf is built with a text at construction; clearing it here means it shows only what a
  // decision sets later.
  LInf->clear();
}

TFmRetTicket::~TFmRetTicket() {
  closeDown();
}

void TFmRetTicket::build() {
  auto* grid = new QGridLayout;
  body()->addLayout(grid);
  auto edit = [this](const char* name, bool readOnly = false) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
  };
  auto* cashier = new QLabel(dm_.CashierNomer, this);
  cashier->setObjectName(QStringLiteral("LCashier"));
  grid->addWidget(cashier, 0, 0);
  grid->addWidget(new QLabel(QStringLiteral("Номер чека"), this), 1, 0);
  EdTicket = edit("EdTicket");
  ui::setDigitField(EdTicket);
  grid->addWidget(EdTicket, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Номер кассы"), this), 2, 0);
  EdCheckOut = edit("EdCheckOut");
  ui::setDigitField(EdCheckOut);
  grid->addWidget(EdCheckOut, 2, 1);
  // Read-only with no focus; decide writes the decision's available sum here.
  EdSumCheckOut = edit("EdSumCheckOut", true);
  EdSumCheckOut->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(EdSumCheckOut, 2, 2);
  // Shows the refund after a confirmed return; finish keeps this text across its reset.
  EdRetInf = edit("EdRetInf", true);
  EdRetInf->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(EdRetInf, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("ДАТА"), this), 3, 0);
  DtRet = new QDateEdit(this);
  DtRet->setObjectName(QStringLiteral("DtRet"));
  DtRet->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  grid->addWidget(DtRet, 3, 1);
  grid->addWidget(new QLabel(QStringLiteral("РЕЙС №"), this), 4, 0);
  EdNomer = edit("EdNomer");
  grid->addWidget(EdNomer, 4, 1);
  grid->addWidget(new QLabel(QStringLiteral("Продажа со станции"), this), 5, 0);
  // Read-only: filled only by chooseStation (F2), and emptied by the X button or Esc.
  EdStation = edit("EdStation", true);
  grid->addWidget(EdStation, 5, 1);
  auto* clear = new QPushButton(QStringLiteral("X"), this);
  clear->setObjectName(QStringLiteral("BtClearStation"));
  clear->setFocusPolicy(Qt::NoFocus);
  connect(clear, &QPushButton::clicked, this, [this] { clearStation(); });
  grid->addWidget(clear, 5, 2);

  GbInf = new QGroupBox(QStringLiteral("Основание для приема без удержания"), this);
  GbInf->setObjectName(QStringLiteral("GbInf"));
  auto* infLayout = new QVBoxLayout(GbInf);
  EdInf = edit("EdInf");
  infLayout->addWidget(EdInf);
  // Hidden until F8 (showBasis) asks for a basis for returning without deduction.
  GbInf->hide();
  body()->addWidget(GbInf);

  LInf = new QLabel(QStringLiteral("ПРИЕМ БЕЗ УДЕРЖАНИЙ"), this);
  LInf->setObjectName(QStringLiteral("LInf"));
  QFont big = LInf->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  LInf->setFont(big);
  LInf->setWordWrap(true);
  body()->addWidget(LInf);

  auto* answers = new QHBoxLayout;
  // ДА and НЕТ are read-only line edits, not buttons; Enter on them runs their field handlers
  // declared below.
  BtYes = edit("BtYes", true);
  BtYes->setText(QStringLiteral("    ДА"));
  BtNo = edit("BtNo", true);
  BtNo->setText(QStringLiteral("   НЕТ"));
  answers->addWidget(BtYes);
  answers->addWidget(BtNo);
  body()->addLayout(answers);
  showAnswer(false);

  GbDopBg = new QGroupBox(QString::number(dm_.ReportCode), this);
  GbDopBg->setObjectName(QStringLiteral("GbDopBg"));
  auto* extrasLayout = new QVBoxLayout(GbDopBg);
  DBGDopBg = new QTableWidget(0, kColumns, this);
  DBGDopBg->setObjectName(QStringLiteral("DBGDopBg"));
  DBGDopBg->setHorizontalHeaderLabels(
      {QStringLiteral("Продан"), QStringLiteral("Номер билета"), QStringLiteral("Кол"),
       QStringLiteral("Сумма"), QStringLiteral("Станция продажи"),
       QStringLiteral("Дата отправления"), QStringLiteral("Наличие билета")});
  DBGDopBg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGDopBg->setSelectionBehavior(QAbstractItemView::SelectRows);
  extrasLayout->addWidget(DBGDopBg);
  body()->addWidget(GbDopBg);

  // The test panel opens with Ctrl+D; a percent typed in EdRetProc overrides the decision's
  // percent in decide, and closing the panel clears it.
  GbTest = new QGroupBox(QStringLiteral("Тесты"), this);
  GbTest->setObjectName(QStringLiteral("GbTest"));
  auto* test = new QGridLayout(GbTest);
  EdTestSum = edit("EdTestSum");
  EdTestProc = edit("EdTestProc");
  EdTestProc->setText(QStringLiteral("10"));
  ui::setDigitField(EdTestProc);
  EdRetProc = edit("EdRetProc");
  ui::setDigitField(EdRetProc);
  LbTest = new QListWidget(this);
  LbTest->setObjectName(QStringLiteral("LbTest"));
  auto button = [this](const QString& text, const char* name, auto&& onClick) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, onClick);
    return b;
  };
  test->addWidget(EdTestSum, 0, 0);
  test->addWidget(button(QStringLiteral("Округлить"), "BtRound",
                         [this] {
                           const auto v = base::parseMoney(EdTestSum->text());
                           if (!v) return say(kNoInfo);
                           EdTestSum->setText(base::moneyText(base::profitRound(*v)));
                         }),
                  0, 1);
  test->addWidget(EdTestProc, 1, 0);
  test->addWidget(button(QStringLiteral("Снять проценты"), "BtProc",
                         [this] {
                           const auto v = base::parseMoney(EdTestSum->text());
                           if (!v || EdTestProc->text().trimmed().isEmpty())
                             return say(QStringLiteral("Отсутствует информация "));
                           // Example: sum 100.00 with percent 10 keeps profitRound(10.00), and the
                           // return line is 100.00 minus that kept amount.
                           const double kept =
                               base::profitRound(EdTestProc->text().toInt() / 100.0 * *v);
                           LbTest->addItem(QStringLiteral("Удержано ") + base::moneyText(kept));
                           LbTest->addItem(QStringLiteral("Возврат ") + base::moneyText(*v - kept));
                         }),
                  1, 1);
  test->addWidget(new QLabel(QStringLiteral("Процент возврата"), this), 2, 0);
  test->addWidget(EdRetProc, 2, 1);
  test->addWidget(button(QStringLiteral("Тест"), "BtTest",
                         [this] {
                           // Shows 0 when the register cannot report its drawer cash.
                           const auto cash = reg_.drawerCash();
                           LbTest->addItem(base::moneyText(cash.value_or(0)));
                         }),
                  3, 0);
  test->addWidget(button(QStringLiteral("Очистить список"), "BtClearTest",
                         [this] {
                           LbTest->clear();
                           EdRetProc->clear();
                         }),
                  3, 1);
  test->addWidget(button(QStringLiteral("Закрыть тестовую панель"), "BtCloseTest",
                         [this] {
                           GbTest->hide();
                           EdRetProc->clear();
                         }),
                  4, 0);
  test->addWidget(LbTest, 5, 0, 1, 2);
  GbTest->hide();
  body()->addWidget(GbTest);
}

void TFmRetTicket::declare() {
  ui::FormBase& f = form();
  const QString resetHint = QStringLiteral(" F9-Сброс");
  // Fields in Enter order with their hint lines; only the fields given a handler check their
  // input.
  f.field(EdTicket, QStringLiteral("Номер чека продажи  F1-Контрольная лента  F10-Выход"),
          [this] { return ticketEntered(); })
      .field(EdCheckOut, QStringLiteral("Номер кассы продажи") + resetHint)
      .field(DtRet, QStringLiteral("Дата отправления") + resetHint,
             [this] { return dateEntered(); })
      .field(EdNomer,
             QStringLiteral("Номер рейса  F2-Станция продажи  F8-Без удержаний") + resetHint)
      .field(EdStation,
             QStringLiteral("Enter-Поиск  F2-Станция продажи  Esc-Очистить  F8-Без удержаний"),
             [this] { return stationEntered(); })
      .field(EdInf, QStringLiteral("Основание возврата без удержаний") + resetHint,
             [this] { return basisEntered(); })
      .field(DBGDopBg,
             QStringLiteral("F2-Все  F3-Ни одного  F4-Все и возврат  F5-Отметить  "
                            "F9-Возврат"),
             [] { return false; })
      .field(BtYes, QStringLiteral("Enter-Подтвердить возврат  F9-Отказ"),
             [this] {
               confirmYes();
               return false;
             })
      .field(BtNo, QStringLiteral("Enter-Отказ"), [this] {
        reset();
        return false;
      });
  f.key(Qt::Key_F10, [this] { close(); });
  // Esc does nothing anywhere except the station field, where the next line makes it clear the
  // chosen station.
  f.escape([] {});
  f.escape([this] { clearStation(); }, EdStation);
  f.key(Qt::CTRL | Qt::Key_D, [this] { toggleTestPanel(); });
  f.key(
      Qt::Key_F1,
      [this] {
        // F1 in the receipt field opens today's control tape for viewing, modally.
        money::TFmControlZ tape(dm_, money::TFmControlZ::Mode::View, today(), this);
        tape.exec();
      },
      EdTicket);
  // F9 resets the whole form from any of these entry fields.
  for (QWidget* w : {static_cast<QWidget*>(EdCheckOut), static_cast<QWidget*>(DtRet),
                     static_cast<QWidget*>(EdNomer), static_cast<QWidget*>(EdStation),
                     static_cast<QWidget*>(EdInf)})
    f.key(
        Qt::Key_F9, [this] { reset(); }, w);
  // Choosing the selling station (F2) and a no-deduction basis (F8) are offered only in the trip
  // and station fields.
  for (QWidget* w : {static_cast<QWidget*>(EdNomer), static_cast<QWidget*>(EdStation)}) {
    f.key(
        Qt::Key_F2, [this] { chooseStation(); }, w);
    f.key(
        Qt::Key_F8, [this] { showBasis(); }, w);
  }
  f.key(
      Qt::Key_F2, [this] { markAll(true); }, DBGDopBg);
  f.key(
      Qt::Key_F3, [this] { markAll(false); }, DBGDopBg);
  // F4 marks every open extra as handed in and then decides; F9 decides with the marks as they
  // stand.
  f.key(
      Qt::Key_F4,
      [this] {
        markAll(true);
        decide();
      },
      DBGDopBg);
  f.key(
      Qt::Key_F5, [this] { toggleExtra(); }, DBGDopBg);
  f.key(
      Qt::Key_F9, [this] { decide(); }, DBGDopBg);
  f.key(
      Qt::Key_Right, [this] { form().focus(BtNo); }, BtYes);
  f.key(
      Qt::Key_F9, [this] { declineYes(); }, BtYes);
  f.key(
      Qt::Key_Left, [this] { form().focus(BtYes); }, BtNo);
  setInitialField(EdTicket);
}

bool TFmRetTicket::ticketEntered() {
  if (EdTicket->text().trimmed().isEmpty()) {
    say(kNoReceipt);
    return false;
  }
  return true;
}

bool TFmRetTicket::dateEntered() {
  // One day of grace: with today 10.05 a trip dated 09.05 passes (10.05 > 10.05 is false), while
  // 08.05 is refused.
  if (today() > DtRet->date().addDays(1)) {
    say(kDateGone);
    return false;
  }
  return true;
}

void TFmRetTicket::chooseStation() {
  // With no chooser set, or a cancelled choice (code 0), the station chosen before is kept.
  const desk::RemoteStation s = chooseRemoteStation ? chooseRemoteStation() : desk::RemoteStation{};
  if (s.code == 0) return;
  saleStationCode_ = s.code;
  EdStation->setText(s.name);
  saleStationBase_ = s.location;
}

void TFmRetTicket::clearStation() {
  saleStationCode_ = 0;
  EdStation->clear();
  saleStationBase_.clear();
}

void TFmRetTicket::showBasis() {
  GbInf->show();
  form().focus(EdInf);
}

// Enter here searches at once, so the trip number and date are checked again, and a selling
// station must be chosen; it returns false whatever search found, since search and decide set the
// focus themselves.
bool TFmRetTicket::stationEntered() {
  if (EdNomer->text().trimmed().isEmpty()) {
    say(kNoNomer);
    return false;
  }
  if (DtRet->date().addDays(1) < today()) {
    say(kDateGone);
    return false;
  }
  if (saleStationCode_ == 0) {
    say(kNoStation);
    return false;
  }
  search();
  return false;
}

// basis_ goes to inputFor, and the basis text into the no-deduction receipt; reset sets it back to
// false.
bool TFmRetTicket::basisEntered() {
  if (EdInf->text().trimmed().isEmpty()) {
    say(kNoBasis);
    return false;
  }
  basis_ = true;
  search();
  return false;
}

void TFmRetTicket::search() {
  // The sale receipt and desk numbers are required; the trip number and date may stay blank here.
  if (EdTicket->text().trimmed().isEmpty() || EdCheckOut->text().trimmed().isEmpty()) {
    say(kNoInput);
    return;
  }
  // When working for another station with no selling station chosen, this desk's report code and
  // station database path are used as the selling station.
  if (saleStationCode_ == 0 && remote_ > 0) {
    saleStationCode_ = dm_.ReportCode;
    saleStationBase_ = dm_.StationBasePath;
  }
  ticket_ = ret_->find({EdTicket->text().trimmed().toInt(), EdCheckOut->text().trimmed().toInt(),
                        DtRet->date(), EdNomer->text().trimmed(), saleStationCode_});
  // find has already shown its message when no ticket matched.
  if (!ticket_) return;
  if (ticket_->returned) {
    say(kReturned);
    ticket_.reset();
    return;
  }
  // If there are no extras, or every one was returned already, decide runs straight away;
  // otherwise the cashier marks the handed-in ones in the table first.
  extras_ = ret_->extras(ticket_->ticket);
  fillExtras();
  bool open = false;
  for (const Extra& e : extras_) open = open || !e.alreadyReturned();
  if (!open) {
    decide();
    return;
  }
  // Card payment of the extras is judged by the first extra's terminal only.
  cardExtras_ = !extras_.empty() && extras_.front().terminal >= 1;
  form().focus(DBGDopBg);
  DBGDopBg->setCurrentCell(0, 0);
}

void TFmRetTicket::decide() {
  if (!ticket_) return;
  // One open extra not handed in is enough to ask; "No" returns with ticket_ kept, so the cashier
  // can mark extras and press F9 again.
  for (const Extra& e : extras_)
    if (!e.alreadyReturned() && !e.handedIn) {
      if (!base::messages().askYesNo(kNoExtraTickets, false)) return;
      break;
    }
  // The desk is marked as working on the trip instance before the register is asked; reset and
  // closeDown clear the mark with 0.
  cruiseWork_ = ticket_->cruiseWork;
  ret_->setDeskInstance(cruiseWork_);
  std::optional<int> percent;
  if (!EdRetProc->text().trimmed().isEmpty()) percent = EdRetProc->text().trimmed().toInt();
  // No input means the register could not be asked and has said why; the form stays as it is.
  auto in = ret_->inputFor(*ticket_, DtRet->date(), clock(), basis_, percent);
  if (!in) return;
  in->remote = remote_ > 0;
  Decision d = decideReturn(*in);
  // When the card money does not cover the refund, the cashier may agree to cash and the decision
  // is taken again with cashInstead set; refusing leaves no decision.
  if (d.askCashInstead) {
    if (!base::messages().askYesNo(kCashInstead, false)) return;
    in->cashInstead = true;
    d = decideReturn(*in);
  }
  // Past the card window the extras' refund is paid in cash too.
  if (!d.cardRefund) cardExtras_ = false;
  // Kept so that confirmYes can execute the same decision after the ДА.
  decision_ = d;
  EdSumCheckOut->setText(base::kopecksText(d.available));
  switch (d.regime) {
    case Regime::Refused:
      mode_ = 0;
      if (!d.info.isEmpty()) LInf->setText(d.info);
      if (!d.message.isEmpty()) {
        say(d.message);
        // A refusal whose message names the closed statement also resets the form; other refusals
        // leave the entries for correction.
        if (d.message.contains(QStringLiteral("ВЕДОМОСТЬ УЖЕ ЗАКРЫТА"))) reset();
      }
      return;
    case Regime::ZeroFare:
      // The driver service has no text document to register a return of no money with.
      mode_ = 0;
      say(kZeroFare);
      return;
    // The no-deduction regime executes without asking ДА; the basis text goes both into the
    // receipt context and into Context::basis.
    case Regime::NoDeduction: {
      mode_ = 0;
      LInf->setText(d.info);
      TicketReturn::Context c;
      c.receipt = {EdTicket->text().trimmed().toInt(),
                   EdNomer->text().trimmed(),
                   DtRet->date(),
                   ticket_->taxNumber(),
                   ticket_->baggage,
                   dm_.CurCheckOut,
                   basis_ ? EdInf->text() : QString()};
      c.remoteCode = remote_;
      c.saleStationBase = saleStationBase_;
      c.basis = basis_ ? EdInf->text() : QString();
      const ReturnResult r = ret_->execute(*ticket_, d, c);
      if (r == ReturnResult::Failed) say(QStringLiteral(" Ошибка при печати основного чека чека "));
      // Only Done counts as returned: Failed, Unknown and AlreadyDone skip the extras, but the
      // seats are still recounted and the form reset.
      finish(r == ReturnResult::Done);
      return;
    }
    case Regime::FeesKept:
    case Regime::Percent:
      // A nonzero mode_ arms confirmYes; mode_ 0 means there is nothing to confirm.
      mode_ = d.mode;
      LInf->setText(d.info);
      showAnswer(true);
      form().focus(BtYes);
      return;
  }
}

void TFmRetTicket::confirmYes() {
  // A stray Enter on ДA with no ticket or no pending decision just hides the answers.
  if (!ticket_ || mode_ == 0) {
    showAnswer(false);
    return;
  }
  TicketReturn::Context c;
  // The same receipt context as the no-deduction case, but with no basis text.
  c.receipt = {EdTicket->text().trimmed().toInt(),
               EdNomer->text().trimmed(),
               DtRet->date(),
               ticket_->taxNumber(),
               ticket_->baggage,
               dm_.CurCheckOut,
               {}};
  c.remoteCode = remote_;
  c.saleStationBase = saleStationBase_;
  const ReturnResult r = ret_->execute(*ticket_, decision_, c);
  // Mode 1 and the other modes report the failure with different texts.
  if (r == ReturnResult::Failed)
    say(mode_ == 1 ? QStringLiteral(" Ошибка при возврате билета ")
                   : QStringLiteral(" Ошибка при печати чека возврата "));
  // The refund amount is shown only for a completed return that actually paid something.
  if (r == ReturnResult::Done && ret_->lastRefund() > 0)
    EdRetInf->setText(QStringLiteral("Возврат ") + base::kopecksText(ret_->lastRefund()));
  finish(r == ReturnResult::Done);
}

void TFmRetTicket::declineYes() {
  mode_ = 0;
  LInf->clear();
  showAnswer(false);
  reset();
}

// After a return: its extras (only when the ticket's own return stands), the seats, the reset.
void TFmRetTicket::finish(bool ticketReturned) {
  mode_ = 0;
  showAnswer(false);
  // cardExtras_ is false here when the decision paid in cash past the card window.
  if (ticketReturned && !extras_.empty())
    ret_->processExtras(*ticket_, extras_, cardExtras_, remote_, today());
  // The seats are recounted whatever the outcome; a failure shows its own message.
  ret_->recount(cruiseWork_);
  // reset clears EdRetInf, so the refund text is saved and restored around it.
  const QString kept = EdRetInf->text();
  reset();
  EdRetInf->setText(kept);
}

void TFmRetTicket::reset() {
  ret_->setDeskInstance(0);
  EdTicket->clear();
  EdCheckOut->clear();
  EdNomer->clear();
  DtRet->setDate(today());
  cruiseWork_ = 0;
  ticket_.reset();
  extras_.clear();
  fillExtras();
  mode_ = 0;
  LInf->clear();
  EdRetInf->clear();
  showAnswer(false);
  GbInf->hide();
  EdInf->clear();
  basis_ = false;
  form().focus(EdTicket);
}

void TFmRetTicket::fillExtras() {
  // The table is rebuilt whole each time from extras_, with fresh items in every row.
  DBGDopBg->setRowCount(static_cast<int>(extras_.size()));
  for (int i = 0; i < static_cast<int>(extras_.size()); ++i) {
    const Extra& e = extras_[static_cast<size_t>(i)];
    auto set = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      // A row stays red while its extra is neither handed in nor returned already.
      const bool marked = e.handedIn || e.alreadyReturned();
      item->setForeground(marked ? QBrush() : QBrush(Qt::red));
      DBGDopBg->setItem(i, column, item);
    };
    set(kSold, QString());
    set(kNumber, QString::number(e.money.saleReceipt));
    set(kPieces, QString::number(e.money.pieces));
    set(kSum, base::kopecksText(e.money.summa));
    set(kStation, QString::number(e.station >= 1 ? e.station : dm_.QSetting.toInt("KOD_REPORT")));
    set(kTripDate, e.tripDate.toString(QStringLiteral("dd.MM.yy")));
    set(kHanded, e.alreadyReturned() ? QString::number(e.returnedBy)
                 : e.handedIn        ? QStringLiteral("ДА")
                                     : QString());
  }
}

void TFmRetTicket::markAll(bool handedIn) {
  // Extras returned already keep their state whichever way the marks go.
  for (Extra& e : extras_)
    if (!e.alreadyReturned()) e.handedIn = handedIn;
  fillExtras();
}

void TFmRetTicket::toggleExtra() {
  const int row = DBGDopBg->currentRow();
  // No current row (-1), or a row beyond the extras, does nothing.
  if (row < 0 || row >= static_cast<int>(extras_.size())) return;
  Extra& e = extras_[static_cast<size_t>(row)];
  if (!e.alreadyReturned()) e.handedIn = !e.handedIn;
  fillExtras();
  // Puts the cursor back on the row just toggled after the rebuild.
  DBGDopBg->setCurrentCell(row, 0);
}

void TFmRetTicket::showAnswer(bool visible) {
  BtYes->setVisible(visible);
  BtNo->setVisible(visible);
}

// Only shows the panel; it is hidden by its own close button.
void TFmRetTicket::toggleTestPanel() {
  GbTest->show();
}

// The destructor calls closeDown too; closed_ makes the second call do nothing.
void TFmRetTicket::closeEvent(QCloseEvent* e) {
  closeDown();
  ui::FormDialog::closeEvent(e);
}

// The desk's instance is cleared, a link to another station ends, the selling station's
// connection closes.
void TFmRetTicket::closeDown() {
  if (closed_) return;
  closed_ = true;
  ret_->setDeskInstance(0);
  // The link to another station is ended only when the window worked for one; a database error
  // there is only logged, so closing goes on.
  if (remote_ != 0) {
    try {
      dm_.UnlinkRemoteStation();
    } catch (const db::Error& e) {
      qWarning() << "home database not reached on closing the return window:" << e.text();
    }
  }
  // The selling station's connection is closed if a search opened it.
  if (dm_.DBRemote.isOpen()) dm_.DBRemote.close();
}

}  // namespace returns
