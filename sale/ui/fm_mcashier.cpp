// The sale window itself: it builds its panes, joins their signals to the sale's rules and the
// money operation, and owns the keys that belong to no single pane. The panes hold their own
// fields (sale/ui/*_pane.cpp); what stays here is the wiring between them, which reads best in
// one place, so the file stays whole at a little over 600 lines.
#include "sale/ui/fm_mcashier.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "base/messages.h"
#include "base/money.h"
#include "desk/dmst.h"
#include "desk/ui/remote_station.h"
#include "desk/ui/status_area.h"
#include "sale/group_sale.h"
#include "sale/ui/category_pane.h"
#include "sale/ui/debug_pane.h"
#include "sale/ui/destination_pane.h"
#include "sale/ui/fm_inf_bron.h"
#include "sale/ui/fm_sel_ticket.h"
#include "sale/ui/group_pane.h"
#include "sale/ui/passenger_pane.h"
#include "sale/ui/payment_pane.h"
#include "sale/ui/seat_pane.h"
#include "sale/ui/trips_pane.h"
#include "trips/ui/fm_cruise_day_cashier.h"
#include "ui/formbase.h"

namespace sale {

namespace {

// 200000 ms is 200 seconds without activity before the single-shot timer resets the window.
constexpr int kInactivityMs = 200000;
constexpr int kWidth = 900;
constexpr int kHeight = 720;

const QString kDebugMode =
    QStringLiteral(" Работа в режиме отладки. Кассовый аппарат не подключен ");
const QString kPrinting = QStringLiteral("ПЕЧАТЬ ЧЕКА ");
const QString kAnnulling = QStringLiteral("БИЛЕТ АНУЛИРУЕТСЯ");
const QString kCashTest = QStringLiteral(" Сумма денег в кассе ");

// Every catch of db::Error in this file reports the error through this helper.
void showDbError(const db::Error& e) {
  base::messages().showMessage(e.text());
}

}  // namespace

// issue_, groupSale_ and register_ are created before buildPanes() because the panes take
// references to them. The timer must exist before ResetWindow(), which stops it. The final
// ResetWindow() fills every pane.
TFmMCashier::TFmMCashier(desk::TDmSt& dm, int remoteStation, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Рабочее место кассира"), parent),
      dm_(dm),
      remote_(remoteStation) {
  flow_ = std::make_unique<SaleFlow>(dm_.DbStation, SaleWindowSettings::from(dm_.QSetting),
                                     dm_.CurCheckOut, dm_.CurCashier);
  // Relink receives the remote flag, so a window opened on a remote station starts in remote mode.
  flow_->Relink(flow_->settings(), remote_ != 0);
  issue_ = std::make_unique<TicketIssue>(dm_);
  groupSale_ = std::make_unique<GroupSale>(dm_.DbStation);
  register_ = std::make_unique<fiscal::DeskRegister>(dm_.Fp);
  chooseRemoteStation = [this] { return desk::ChooseRemoteStation(dm_); };
  openStatementWindow = [this](int cruiseWork) { ShowSaleStatement(dm_, cruiseWork, this); };
  openDayTrips = [this] {
    trips::TFmCruise_Day_Cashier w(dm_.DbStation, dm_.QSetting.toInt(QStringLiteral("STATION")),
                                   today(), this);
    w.exec();
  };
  TCashier = new QTimer(this);
  TCashier->setSingleShot(true);
  TCashier->setInterval(kInactivityMs);
  connect(TCashier, &QTimer::timeout, this, [this] { ResetWindow(); });
  buildPanes();
  exposeWidgets();
  connectPanes();
  ResetWindow();
}

// closing() returns early once closed_ is set. After done() has run it, the destructor's call does
// nothing, and the cleanup happens exactly once.
TFmMCashier::~TFmMCashier() {
  closing();
}

void TFmMCashier::setInactivityInterval(int ms) {
  TCashier->setInterval(ms);
}
bool TFmMCashier::inactivityRunning() const {
  return TCashier->isActive();
}
// Every date used in this file comes from today().
QDate TFmMCashier::today() const {
  return QDate::currentDate();
}

// Every pane shares form() and *flow_. Each pane's declare() is called in the same loop that adds
// it to the layout, so screen order and declaration order are the same.
void TFmMCashier::buildPanes() {
  SbMain = statusBar();
  body()->addWidget(new desk::StatusArea(dm_, this));
  GbMain = new QGroupBox(this);
  body()->addWidget(GbMain);
  auto* layout = new QVBoxLayout(GbMain);
  ui::FormBase& f = form();
  destination_ = new DestinationPane(f, *flow_, GbMain);
  trips_ = new TripsPane(f, *flow_, GbMain);
  category_ = new CategoryPane(f, *flow_, GbMain);
  seat_ = new SeatPane(f, *flow_, GbMain);
  group_ = new GroupPane(f, *flow_, *groupSale_, GbMain);
  passenger_ = new PassengerPane(f, *flow_, GbMain);
  payment_ = new PaymentPane(f, *flow_, *issue_, dm_, GbMain);
  debug_ = new DebugPane(f, *flow_, GbMain);
  // The panes follow each other on the window as their fields do in the focus order.
  for (SalePane* pane : std::initializer_list<SalePane*>{destination_, trips_, category_, seat_,
                                                         group_, passenger_, payment_, debug_}) {
    layout->addWidget(pane);
    pane->declare();
  }
  // Room the panes do not need stays below them, so that no row grows or shrinks when a
  // value or a field appears.
  layout->addStretch(1);

  // These keys belong to the whole window: F10 closes it, F9 starts the sale over and Ctrl+F1
  // opens the statement.
  f.key(Qt::Key_F10, [this] { close(); });
  f.key(Qt::Key_F9, [this] { ResetWindow(); });
  f.key(Qt::CTRL | Qt::Key_F1, [this] { openStatement(); });
  f.escape([] {});  // Esc steps back where a field says so; it never closes the window

  const SaleWindowSettings& s = flow_->settings();
  // Seat choice and the category list are both set from the settings in force when the panes are
  // built.
  seat_->setSeatsChosen(!s.hideSeat);
  category_->setItems(DiscountCategoryItems(s.hasKomission));
  resize(kWidth, kHeight);
}

// Copies each pane's widgets into the window's own members so they can be reached directly,
// including by eventFilter. This must run after buildPanes(), which creates the panes.
void TFmMCashier::exposeWidgets() {
  cbStation = destination_->cbStation;
  EdFStation = destination_->EdFStation;
  DBGStation = destination_->DBGStation;
  DtSelTicket = destination_->DtSelTicket;
  DtHour = destination_->DtHour;
  LDepStation = destination_->LDepStation;
  LWeek = destination_->LWeek;

  DBGRet_Cruise_St = trips_->DBGRet_Cruise_St;
  LRoute = trips_->LRoute;
  LTimeArr = trips_->LTimeArr;
  LDopSeat = trips_->LDopSeat;
  LBron = trips_->LBron;
  LBronFrom = trips_->LBronFrom;
  LBronTo = trips_->LBronTo;
  LCruiseWork = trips_->LCruiseWork;
  LCruise = trips_->LCruise;
  EdInfTime = trips_->EdInfTime;

  cbDiscount = category_->cbDiscount;
  LDiscount = category_->LDiscount;
  LDiscountSeat = category_->LDiscountSeat;
  GbBenefit = category_->GbBenefit;
  EdFName = category_->EdFName;
  DBGBenefit = category_->DBGBenefit;
  GbFoc = category_->GbFoc;
  EdFName1 = category_->EdFName1;
  DBGFoc = category_->DBGFoc;
  EdInf = category_->EdInf;

  sbPrev = seat_->sbPrev;
  EdKod_Prev = seat_->EdKod_Prev;
  EdPlace = seat_->EdPlace;
  LDopKol = seat_->LDopKol;
  GbSeat = seat_->GbSeat;
  CbAllInfo = seat_->CbAllInfo;
  sgSeat = seat_->sgSeat;
  EdBg = seat_->EdBg;

  EdKolSeat = group_->EdKolSeat;
  GbReserve = group_->GbReserve;
  sgReserve = group_->sgReserve;
  EdYes = group_->EdYes;
  EdNo = group_->EdNo;

  EdFIO = passenger_->EdFIO;
  DtBirth = passenger_->DtBirth;
  cbDoc = passenger_->cbDoc;
  EdAnyDoc = passenger_->EdAnyDoc;
  EdInfDoc = passenger_->EdInfDoc;

  LPrice = payment_->LPrice;
  LStTake = payment_->LStTake;
  LKomis = payment_->LKomis;
  LBaggage = payment_->LBaggage;
  EdPrice = payment_->EdPrice;
  LInf = payment_->LInf;
  BtYes = payment_->BtYes;
  BtNo = payment_->BtNo;
  EdCalcSum = payment_->EdCalcSum;
  EdPay = payment_->EdPay;
  EdRet = payment_->EdRet;
  GbInf = payment_->GbInf;
  LCount = payment_->LCount;
  BtReset = payment_->BtReset;
  sbTerminal = payment_->sbTerminal;
  BtReinit = payment_->BtReinit;
  BtTest = payment_->BtTest;
}

// The panes do not reference each other. Every step from one pane to another goes through a
// signal, either to a slot of this window or straight to another pane's slot.
void TFmMCashier::connectPanes() {
  connect(destination_, &DestinationPane::tripsRequested, this, &TFmMCashier::listTrips);
  // When no chooseStation hook is set, the departure choice returns nullopt.
  destination_->chooseDeparture = [this]() -> std::optional<std::pair<int, QString>> {
    if (!chooseStation) return std::nullopt;
    return chooseStation();
  };
  connect(destination_, &DestinationPane::linkRequested, this, &TFmMCashier::linkRemoteStation);
  connect(destination_, &DestinationPane::unlinkRequested, this, &TFmMCashier::unlinkRemoteStation);
  connect(destination_, &DestinationPane::cashInfoRequested, this, &TFmMCashier::showCashInfo);

  connect(trips_, &TripsPane::tripChosen, this, &TFmMCashier::chooseTrip);
  connect(trips_, &TripsPane::counterClearRequested, this, &TFmMCashier::clearCounter);
  connect(trips_, &TripsPane::buyOutRequested, this, &TFmMCashier::startBuyOut);
  connect(trips_, &TripsPane::bookingInfoRequested, this, &TFmMCashier::showBookingInfo);
  connect(seat_, &SeatPane::bookingCodeEntered, this, &TFmMCashier::findBooking);
  connect(seat_, &SeatPane::groupRequested, group_, &GroupPane::ask);
  // The group takes the seat as the absolute value of the trimmed seat text. For example, " -12 "
  // gives 12.
  group_->seatField = [this] { return std::abs(seat_->seatText().trimmed().toInt()); };
  connect(group_, &GroupPane::held, this, &TFmMCashier::groupHeld);
  connect(group_, &GroupPane::sellRequested, this, &TFmMCashier::sellGroup);
  connect(group_, &GroupPane::backRequested, this, &TFmMCashier::focusSeatOrCategory);
  connect(group_, &GroupPane::resetRequested, this, &TFmMCashier::ResetWindow);
  connect(group_, &GroupPane::closeRequested, this, [this] { close(); });
  connect(group_, &GroupPane::seatMapRequested, seat_, &SeatPane::showMap);
  connect(group_, &GroupPane::seatMapHidden, seat_, &SeatPane::hideMap);
  connect(group_, &GroupPane::groupMapRequested, seat_, &SeatPane::showGroupMap);
  // The group map is refreshed only when the group accepts the seat.
  connect(seat_, &SeatPane::groupSeatChosen, this, [this](int seat) {
    if (group_->addSeat(seat)) seat_->refreshGroupMap();
  });
  connect(seat_, &SeatPane::groupMapLeft, group_, &GroupPane::focusYes);

  connect(category_, &CategoryPane::settled, this, &TFmMCashier::focusSeatOrBaggage);
  connect(category_, &CategoryPane::annulRequested, this, [this] {
    // Where seats are chosen, the seat field annuls (F4 there).
    if (!seat_->seatEnabled()) annulLastTicket();
  });
  connect(category_, &CategoryPane::dateRequested, destination_, &DestinationPane::focusDate);
  connect(category_, &CategoryPane::counterClearRequested, this, &TFmMCashier::clearCounter);

  connect(seat_, &SeatPane::seatsShown, category_, &CategoryPane::showDiscountSeats);
  connect(seat_, &SeatPane::resetRequested, this, &TFmMCashier::ResetWindow);
  connect(seat_, &SeatPane::seatOrCategoryRequested, this, &TFmMCashier::focusSeatOrCategory);
  connect(seat_, &SeatPane::categoryRequested, category_, &CategoryPane::focus);
  connect(seat_, &SeatPane::dateRequested, destination_, &DestinationPane::focusDate);
  connect(seat_, &SeatPane::annulRequested, this, &TFmMCashier::annulLastTicket);
  connect(seat_, &SeatPane::baggageConfirmed, this, &TFmMCashier::baggageConfirmed);

  connect(passenger_, &PassengerPane::baggageRequested, seat_, &SeatPane::focusBaggage);
  // Focus moves to the confirm step only when a fare was found and shown.
  connect(passenger_, &PassengerPane::completed, this, [this] {
    if (showAmountDue()) payment_->focusConfirm();
  });

  connect(payment_, &PaymentPane::confirmRequested, this, &TFmMCashier::ConfirmSale);
  connect(payment_, &PaymentPane::resetRequested, this, &TFmMCashier::ResetWindow);
  // Going back from payment returns to the document data when a passenger is required, and
  // otherwise to the baggage field.
  connect(payment_, &PaymentPane::backRequested, this, [this] {
    if (flow_->passengerRequired) {
      passenger_->focusDocumentData();
    } else {
      seat_->focusBaggage();
    }
  });
  connect(payment_, &PaymentPane::counterClearRequested, this, &TFmMCashier::clearCounter);
  connect(payment_, &PaymentPane::cashTestRequested, this, &TFmMCashier::printCashTest);

  // The inactivity reset runs from entering the category, the information or the seat and
  // stops while the change is counted.
  for (QWidget* w : std::initializer_list<QWidget*>{cbDiscount, EdInf, EdPlace, EdPay})
    w->installEventFilter(this);
  // Double-clicks on these two labels are handled in eventFilter.
  LCruiseWork->installEventFilter(this);
  LCruise->installEventFilter(this);
  connect(destination_, &DestinationPane::dayTripsRequested, this, [this] {
    if (openDayTrips) openDayTrips();
  });
}

// activated_ makes this part run only on the first show. The focus set here is needed because
// ResetWindow() at construction skips focusing while the window is hidden.
void TFmMCashier::showEvent(QShowEvent* e) {
  ui::FormDialog::showEvent(e);
  if (activated_) return;
  activated_ = true;
  if (!flow_->settings().checkInf) base::messages().showMessage(kDebugMode);
  form().focus(destination_->firstField());
}

// done() runs closing() before the base class closes the dialog.
void TFmMCashier::done(int r) {
  closing();
  ui::FormDialog::done(r);
}

// Each step that can fail has its own try block, so a failed database call does not skip the
// remaining cleanup.
void TFmMCashier::closing() {
  if (closed_) return;
  closed_ = true;
  TCashier->stop();
  // Placeholders of seats not sold never outlive the window.
  groupSale_->Cancel();
  try {
    flow_->SetDeskCruiseWork(0);
  } catch (const db::Error& e) {
    showDbError(e);
  }
  // remote_ is zeroed before unlinking, so it reads 0 even if the unlink throws.
  if (remote_ != 0) {
    // The station connection goes back to this station's database.
    remote_ = 0;
    try {
      dm_.UnlinkRemoteStation();
    } catch (const db::Error& e) {
      showDbError(e);
    }
  }
}

// A code of 0 means no station was chosen. Choosing this station's own report code is refused with
// a message.
void TFmMCashier::linkRemoteStation() {
  const desk::RemoteStation c = chooseRemoteStation ? chooseRemoteStation() : desk::RemoteStation{};
  if (c.code == 0) return;
  if (c.code == dm_.ReportCode) {
    base::messages().showMessage(QStringLiteral(" Указанная Вами автостанция является текущей "));
    return;
  }
  // The group's placeholders are in the database the desk leaves.
  groupSale_->Cancel();
  // The desk's cruise work is cleared only when leaving the home database. Moving from one remote
  // station to another skips this step.
  if (remote_ == 0) {
    try {
      flow_->SetDeskCruiseWork(0);
    } catch (const db::Error& e) {
      showDbError(e);
    }
  }
  // A failure is shown by the data module and leaves the desk on its home database.
  remote_ = dm_.LinkRemoteStation(c.location) ? c.code : 0;
  relinked();
  if (remote_ != 0) LDepStation->setText(c.name);
}

// The group is cancelled first because its placeholders live in the remote database being left.
void TFmMCashier::unlinkRemoteStation() {
  groupSale_->Cancel();
  remote_ = 0;
  try {
    dm_.UnlinkRemoteStation();
  } catch (const db::Error& e) {
    showDbError(e);
  }
  relinked();
}

void TFmMCashier::relinked() {
  // The settings, trips and seats are the other database's now; the last ticket cannot be
  // annulled across the move.
  flow_->Relink(SaleWindowSettings::from(dm_.QSetting), remote_ != 0);
  issue_->ForgetLastTicket();
  ResetWindow();
}

// Double-clicks on the two labels are consumed even when nothing opens. That happens when the hook
// is unset or, for LCruise, when no trip is chosen.
bool TFmMCashier::eventFilter(QObject* watched, QEvent* event) {
  if (watched == LCruiseWork && event->type() == QEvent::MouseButtonDblClick) {
    openStatement();
    return true;
  }
  if (watched == LCruise && event->type() == QEvent::MouseButtonDblClick) {
    if (openTripCard && flow_->trip) openTripCard(flow_->trip->cruise);
    return true;
  }
  if (event->type() == QEvent::FocusIn) {
    // Focus on payment stops the timer. Focus on EdInf restarts it from the full interval. Focus
    // on the seat or category fields starts it only if it is idle, so moving between them does not
    // extend the deadline. For example, if the timer starts at the category field and the cashier
    // moves to the seat 50 s later, the reset still comes 200 s after the category.
    if (watched == EdPay) {
      TCashier->stop();
    } else if (watched == EdInf) {
      TCashier->start();
    } else if ((watched == EdPlace || watched == cbDiscount) && !TCashier->isActive()) {
      TCashier->start();
    }
  }
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmMCashier::openStatement() {
  if (openStatementWindow) openStatementWindow(flow_->cruiseWork);
}

// The timer is stopped first. The panes are reset even when flow_->Reset throws, and focus is set
// only once the window is visible.
void TFmMCashier::ResetWindow() {
  TCashier->stop();
  try {
    flow_->Reset(today());
  } catch (const db::Error& e) {
    showDbError(e);
  }
  destination_->reset(today());
  trips_->reset();
  category_->reset();
  seat_->reset();
  group_->reset();
  groupAll_ = false;
  passenger_->clear();
  passenger_->setRequired(false);
  payment_->reset();
  debug_->reset();
  issue_->ClearCounter();
  updateCaption();
  if (isVisible()) form().focus(destination_->firstField());
}

void TFmMCashier::clearCounter() {
  issue_->ClearCounter();
  updateCaption();
}

// The counter is shown even when the caption query fails.
void TFmMCashier::updateCaption() {
  try {
    GbMain->setTitle(issue_->StatusCaption(remote_));
  } catch (const db::Error& e) {
    showDbError(e);
  }
  payment_->showCounter();
}

void TFmMCashier::focusSeatOrCategory() {
  if (seat_->seatEnabled()) {
    seat_->focusSeat();
  } else {
    category_->focus();
  }
}

void TFmMCashier::focusSeatOrBaggage() {
  if (seat_->seatEnabled()) {
    seat_->focusSeat();
  } else {
    seat_->focusBaggage();
  }
}

// The chosen date is copied into flow_ before listing. A missing destination sends focus to the
// station field; any other refusal sends it to the date. A successful list clears the
// earliest-time filter.
void TFmMCashier::listTrips() {
  flow_->date = destination_->date();
  QString refusal;
  try {
    refusal = flow_->ListTrips(today(), destination_->earliest());
  } catch (const db::Error& e) {
    showDbError(e);
    return;
  }
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    if (refusal == texts::kNoDestination) {
      destination_->focusStation();
    } else {
      destination_->focusDate();
    }
    return;
  }
  trips_->showList(today());
  destination_->clearEarliest();
}

// The callback lets the flow delete unregistered tickets of a statement through issue_. The last
// argument tells it whether a group is still pending. A refusal with empty text fails silently.
void TFmMCashier::chooseTrip(int row) {
  SaleFlow::Choice c;
  try {
    c = flow_->ChooseTrip(
        row, today(), [this](int cw) { issue_->DeleteUnregistered(cw); }, !groupSale_->empty());
  } catch (const db::Error& e) {
    showDbError(e);
    return;
  }
  if (!c.ok) {
    if (!c.refusal.isEmpty()) base::messages().showMessage(c.refusal);
    return;
  }
  passenger_->setRequired(flow_->passengerRequired);
  trips_->showChosen();
  if (flow_->groupMode) destination_->showDestination();
  proposeSeat(c.seat);
  category_->focus();
}

void TFmMCashier::startBuyOut(int row) {
  // Bookings are bought out at this station only.
  if (remote_ != 0) return;
  bool started = false;
  try {
    started = flow_->StartBuyOut(row);
  } catch (const db::Error& e) {
    showDbError(e);
    return;
  }
  if (!started) return;
  passenger_->setRequired(flow_->passengerRequired);
  if (flow_->groupMode) destination_->showDestination();
  debug_->seatStateBuilt();
  seat_->showBookingCode();
}

// Any refusal of the booking code shows the message and then resets the whole window.
void TFmMCashier::findBooking() {
  SaleFlow::Booking b;
  try {
    b = flow_->FindBooking(seat_->bookingCode());
  } catch (const db::Error& e) {
    showDbError(e);
    return;
  }
  if (!b.refusal.isEmpty()) {
    base::messages().showMessage(b.refusal);
    ResetWindow();
    return;
  }
  seat_->propose(b.seat);
  focusSeatOrCategory();
}

// flow_->date is set from the destination pane before BookingsOf, and the same date is shown in
// the window. The row indexes flow_->tripList directly. Once the modal window closes, focus
// returns to the trip table.
void TFmMCashier::showBookingInfo(int row) {
  std::vector<BookingInfo> rows;
  flow_->date = destination_->date();
  try {
    rows = flow_->BookingsOf(row);
  } catch (const db::Error& e) {
    showDbError(e);
    return;
  }
  const TripRow& t = flow_->tripList[static_cast<size_t>(row)];
  TFmInfBron w(t.nomer, flow_->date, std::move(rows), this);
  w.exec();
  form().focus(DBGRet_Cruise_St);
}

void TFmMCashier::groupHeld(bool freshSum) {
  if (freshSum) issue_->groupSum = 0;
  debug_->seatStateBuilt();
  updateCaption();
}

// With no current group entry, this does nothing. When selling the whole group, the amount due is
// shown once and the sale is confirmed with terminal receipt 0.
void TFmMCashier::sellGroup(bool all) {
  const GroupEntry* e = groupSale_->current();
  if (!e) return;
  groupAll_ = all;
  seat_->fixSeat(e->seat);
  if (!all) {
    category_->focus();
    return;
  }
  // The amount due once, for every seat of the group.
  if (showAmountDue()) ConfirmSale(0);
}

// Returns true when it has finished handling the outcome, so ConfirmSale stops. Returns false to
// let ConfirmSale continue as for a single ticket. Those false cases are an unsold outcome that
// asks for a reset, and the last seat of the group being sold.
bool TFmMCashier::groupConfirmed(const SaleOutcome& out, int terminalReceipt) {
  if (!out.sold() && out.resetWindow) return false;
  if (!out.sold()) {
    groupAll_ = false;
    // The group stays; the cashier tries again or gives it up.
    group_->showGroup();
    group_->focusYes();
    return true;
  }
  groupSale_->Sold();
  group_->showGroup();
  const GroupEntry* next = groupSale_->current();
  if (!next) {
    groupAll_ = false;
    return false;  // the group is sold: the window goes on as after any sale
  }
  seat_->fixSeat(next->seat);
  if (groupAll_) {
    // Selling the whole group calls ConfirmSale again with the same receipt for each next seat.
    // Each seat adds one nested call, until current() is null or a sale fails.
    ConfirmSale(terminalReceipt);
  } else {
    // The next seat is priced afresh: the amount just paid is not its amount due.
    payment_->saleFinished(true);
    passenger_->clear();
    category_->clear();
    category_->focus();
  }
  return true;
}

void TFmMCashier::proposeSeat(int seat) {
  seat_->propose(seat);
  debug_->seatStateBuilt();
}

void TFmMCashier::baggageConfirmed() {
  if (flow_->passengerRequired) {
    passenger_->focus();
    return;
  }
  if (showAmountDue()) payment_->focusConfirm();
}

// Returns false on a database error or when no fare is found. Callers move focus to payment only
// on true.
bool TFmMCashier::showAmountDue() {
  std::optional<FareRecord> fare;
  try {
    fare = flow_->AmountDue(seat_->baggageText(), category_->category(), today());
  } catch (const db::Error& e) {
    showDbError(e);
    return false;
  }
  if (!fare) return false;
  payment_->showAmountDue(*fare);
  return true;
}

void TFmMCashier::ConfirmSale(int terminalReceipt) {
  // The passenger check comes before the timer stops, so a refused passenger leaves the inactivity
  // reset running.
  if (flow_->passengerRequired) {
    const QString refusal = PassengerRefusal(passenger_->data());
    if (!refusal.isEmpty()) {
      base::messages().showMessage(refusal);
      return;
    }
  }
  TCashier->stop();
  payment_->showBusy(kPrinting, true);

  SaleFlow::Fields f;
  f.seatText = seat_->seatText();
  f.amountText = payment_->amountDueText();
  f.baggageText = seat_->baggageText();
  f.category = category_->category();
  f.information = category_->information();
  f.passenger = passenger_->data();
  f.terminalReceipt = terminalReceipt;
  f.remoteStation = remote_;
  f.bookingCode = seat_->bookingCode();
  const GroupEntry* groupSeat = groupSale_->current();
  // For a group seat, the seat number and placeholder ticket come from the group entry, not from
  // the seat field.
  if (groupSeat) {
    f.seatText = QString::number(groupSeat->seat);
    f.placeholder = groupSeat->ticket;
  }
  SaleOutcome out;
  try {
    out = issue_->ConfirmSale(flow_->BuildRequest(f, today()));
  } catch (const db::Error& e) {
    showDbError(e);
    // A database error is treated as a refused sale, so the steps below still clear the busy text
    // and the caption.
    out.status = SaleStatus::Refused;
  }

  payment_->showBusy({});
  updateCaption();
  if (out.sold()) {
    payment_->showFare(&out.fare);
    // Selling a whole group, every seat gets the same baggage.
    if (!groupAll_) seat_->clearBaggage();
  }
  // A changed fare is handled before the group logic, so a group seat at a new price is confirmed
  // again like a single ticket.
  if (groupSeat && !out.fareChanged && groupConfirmed(out, terminalReceipt)) return;
  if (out.fareChanged) {
    // The new amount is shown; the cashier confirms again at that amount or gives up.
    payment_->showAmountDue(out.fare);
    payment_->focusConfirm();
    return;
  }
  if (out.resetWindow) {
    ResetWindow();
    return;
  }
  if (!out.proposeSeat) {
    payment_->focusConfirm();
    return;
  }
  if (out.sold()) {
    passenger_->clear();
    category_->clear();
  } else if (out.status == SaleStatus::NotRegistered) {
    category_->clearInformation();
  }
  payment_->saleFinished(out.sold());
  proposeSeat(out.nextSeat);
  focusSeatOrCategory();
}

// If AnnulLastTicket throws, out keeps its default-constructed value. The busy text and caption
// are refreshed in either case.
void TFmMCashier::annulLastTicket() {
  payment_->showBusy(kAnnulling);
  AnnulOutcome out;
  try {
    out = issue_->AnnulLastTicket();
  } catch (const db::Error& e) {
    showDbError(e);
  }
  payment_->showBusy({});
  updateCaption();
  if (!out.done) return;
  try {
    flow_->RebuildSeats();
  } catch (const db::Error& e) {
    showDbError(e);
  }
  debug_->seatStateBuilt();
  // After an annulment, the whole window is reset when seats are chosen.
  if (seat_->seatEnabled()) ResetWindow();
}

// checkInf off means the desk runs without a cash register, so register operations only show the
// debug notice.
bool TFmMCashier::registerInUse() {
  if (flow_->settings().checkInf) return true;
  base::messages().showMessage(kDebugMode);
  return false;
}

void TFmMCashier::showCashInfo() {
  if (!registerInUse()) return;
  // Nothing is shown when the register returns no text.
  if (const auto text = register_->cashInfoText()) base::messages().showMessage(*text);
}

void TFmMCashier::printCashTest() {
  if (!registerInUse()) return;
  const auto cash = register_->drawerCash();
  if (!cash) return;
  // Prints a one-line text document: the caption followed by the drawer amount.
  register_->textDocument({kCashTest + base::moneyText(*cash)});
}

}  // namespace sale
