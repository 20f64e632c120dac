#include "sale/ui/fm_mcashier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "ui/filters.h"
#include "ui/formbase.h"

namespace sale {

namespace {

constexpr int kSeatRows = 4;
constexpr int kSeatColumns = 20;
constexpr int kInactivityMs = 200000;

const QString kStationHint = QStringLiteral(
    "Укажите станцию назначения Enter - Выбор Esc - Очистить F2-Станция отправления "
    "F6-Группа станций F10 - ВЫХОД");
const QString kStationGridHint =
    QStringLiteral("Enter - Выбор станции назначения F9 - к станции назначения F10 - ВЫХОД");
const QString kDateHint = QStringLiteral(
    "Укажите дату отправления Стрелки - Изменить дату F6-Группа станций F9 - Сброс F10 - ВЫХОД");
const QString kHourHint =
    QStringLiteral("Укажите время отправления с которого показать рейсы F8-Дата F10 - ВЫХОД");
const QString kTripHint = QStringLiteral(
    "Enter - выбор ведомости F5 - выкуп брони F6-Инф по брони F9 - к станции назначения "
    "F10 - ВЫХОД");
const QString kCategoryHint = QStringLiteral(
    "Укажите категорию билета F2-Информация F4-Анулировать билет F8-Дата F9 - Сброс "
    "F10 - ВЫХОД");
const QString kFilterHint = QStringLiteral(
    "Укажите начало наименования категории F5-Поиск по фрагменту F9 - Сброс F10 - ВЫХОД");
const QString kCategoryGridHint =
    QStringLiteral("Enter - Выбор категории F8-Поиск F9 - Сброс F10 - ВЫХОД");
const QString kInfHint = QStringLiteral("Укажите информацию о льготе F9 - Сброс F10 - ВЫХОД");
const QString kKodPrevHint = QStringLiteral(
    "Укажите код брони и нажмите Enter F8-Дата F9 - к станции назначения F10 - ВЫХОД");
const QString kSeatHint = QStringLiteral(
    "Укажите место F2-Схема салона Ctrl+F2-Свободные места F3-Скрыть схему F4-Анулировать "
    "билет F5-Выбор места F8-Категория F9 - Сброс F10 - ВЫХОД");
const QString kSeatMapHint =
    QStringLiteral("Enter - Выбор места Esc - Назад F9 - Сброс F10 - ВЫХОД");
const QString kBaggageHint =
    QStringLiteral("Укажите количество мест багажа F8-Место F9 - Сброс F10 - ВЫХОД");
const QString kFioHint =
    QStringLiteral("Укажите фамилию пассажира F8-Багаж F9 - Сброс F10 - ВЫХОД");
const QString kBirthHint =
    QStringLiteral("Укажите дату рождения F8-Фамилия F9 - Сброс F10 - ВЫХОД");
const QString kDocHint = QStringLiteral("Укажите вид документа F8-Дата рождения F10 - ВЫХОД");
const QString kAnyDocHint = QStringLiteral("Укажите другой документ F8-Вид документа F10 - ВЫХОД");
const QString kInfDocHint =
    QStringLiteral("Укажите информацию о документе F8-Другой документ F10 - ВЫХОД");
const QString kYesHint =
    QStringLiteral("Enter - Подтвердить продажу F6-Терминал F8-Назад F9 - Сброс F10 - ВЫХОД");
const QString kNoHint = QStringLiteral("Enter - Отказаться от продажи F10 - ВЫХОД");
const QString kPayHint = QStringLiteral(
    "Укажите полученную сумму Enter - Сдача F7-Сумма F12-Сумма в гривнах Esc - Сброс "
    "F10 - ВЫХОД");

QTableWidget* makeGrid(QWidget* parent, const QStringList& headers, const char* name) {
  auto* t = new QTableWidget(0, static_cast<int>(headers.size()), parent);
  t->setObjectName(QString::fromLatin1(name));
  t->setHorizontalHeaderLabels(headers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setTabKeyNavigation(false);
  t->horizontalHeader()->setStretchLastSection(true);
  t->verticalHeader()->hide();
  return t;
}

void setRow(QTableWidget* t, int row, const QStringList& cells) {
  for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QLabel* label(QWidget* parent, const QString& text = {}) {
  return new QLabel(text, parent);
}

}  // namespace

TFmMCashier::TFmMCashier(desk::TDmSt& dm, int remoteStation, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Рабочее место кассира"), parent),
      dm_(dm),
      remote_(remoteStation) {
  flow_ = std::make_unique<SaleFlow>(dm_.DbStation, SaleWindowSettings::from(dm_.QSetting),
                                     dm_.CurCheckOut, dm_.CurCashier);
  issue_ = std::make_unique<TicketIssue>(dm_);
  TCashier = new QTimer(this);
  TCashier->setSingleShot(true);
  TCashier->setInterval(kInactivityMs);
  connect(TCashier, &QTimer::timeout, this, [this] { ResetWindow(); });
  buildUi();
  declareFields();
  applySettings();
  ResetWindow();
}

TFmMCashier::~TFmMCashier() {
  closing();
}

void TFmMCashier::setInactivityInterval(int ms) {
  TCashier->setInterval(ms);
}
bool TFmMCashier::inactivityRunning() const {
  return TCashier->isActive();
}
QDate TFmMCashier::today() const {
  return QDate::currentDate();
}

void TFmMCashier::buildUi() {
  SbMain = statusBar();
  GbMain = new QGroupBox(this);
  auto* grid = new QGridLayout(GbMain);
  body()->addWidget(GbMain);
  int row = 0;

  // Departure and destination.
  LDepStation = label(GbMain);
  LDepStation->setObjectName("LDepStation");
  grid->addWidget(label(GbMain, QStringLiteral("Станция отправления")), row, 0);
  grid->addWidget(LDepStation, row++, 1, 1, 3);
  cbStation = new QComboBox(GbMain);
  cbStation->addItems({QStringLiteral("Станция назначения"), QStringLiteral("Группа станций")});
  cbStation->setFocusPolicy(Qt::NoFocus);
  cbStation->setEnabled(false);
  EdFStation = new QLineEdit(GbMain);
  EdFStation->setObjectName("EdFStation");
  grid->addWidget(cbStation, row, 0);
  grid->addWidget(EdFStation, row++, 1, 1, 3);
  DBGStation = makeGrid(GbMain, {QStringLiteral("Станция")}, "DBGStation");
  grid->addWidget(DBGStation, row++, 1, 1, 3);

  // Date and time.
  DtSelTicket = new QDateEdit(GbMain);
  DtSelTicket->setObjectName("DtSelTicket");
  DtSelTicket->setDisplayFormat("dd.MM.yyyy");
  LWeek = label(GbMain);
  DtHour = new QTimeEdit(GbMain);
  DtHour->setObjectName("DtHour");
  DtHour->setDisplayFormat("HH:mm");
  grid->addWidget(label(GbMain, QStringLiteral("Дата")), row, 0);
  grid->addWidget(DtSelTicket, row, 1);
  grid->addWidget(LWeek, row, 2);
  grid->addWidget(DtHour, row++, 3);

  // Trips.
  DBGRet_Cruise_St =
      makeGrid(GbMain,
               {QStringLiteral("Номер"), QStringLiteral("Вр отправл"),
                QStringLiteral("Марка машины"), QStringLiteral("Вмест"), QStringLiteral("Своб"),
                QStringLiteral("Стоим билета"), QStringLiteral("Перевозчик")},
               "DBGRet_Cruise_St");
  grid->addWidget(DBGRet_Cruise_St, row++, 0, 1, 4);

  auto* info = new QGridLayout;
  LRoute = label(GbMain);
  LRoute->setToolTip(QStringLiteral("Маршрут"));
  LTimeArr = label(GbMain);
  LTimeArr->setToolTip(QStringLiteral("Время прибытия"));
  LDopSeat = label(GbMain);
  LDopSeat->setToolTip(QStringLiteral("К-во доп мест"));
  LBron = label(GbMain);
  LBron->setToolTip(QStringLiteral("К-во брони"));
  LBronFrom = label(GbMain);
  LBronFrom->setToolTip(QStringLiteral("Бронь с"));
  LBronTo = label(GbMain);
  LBronTo->setToolTip(QStringLiteral("Бронь по"));
  LCruiseWork = label(GbMain);
  LCruiseWork->setToolTip(QStringLiteral("Номер ведомости  DblClick - Просмотр ведомости"));
  LCruise = label(GbMain);
  LCruise->setToolTip(QStringLiteral("Рейс DblClick - Просмотр"));
  EdInfTime = label(GbMain);
  info->addWidget(LRoute, 0, 0, 1, 2);
  info->addWidget(EdInfTime, 0, 2, 1, 2);
  info->addWidget(LTimeArr, 0, 4);
  info->addWidget(label(GbMain, QStringLiteral("Доп мест")), 1, 0);
  info->addWidget(LDopSeat, 1, 1);
  info->addWidget(label(GbMain, QStringLiteral("Бронь")), 1, 2);
  info->addWidget(LBron, 1, 3);
  info->addWidget(LBronFrom, 1, 4);
  info->addWidget(LBronTo, 1, 5);
  info->addWidget(LCruiseWork, 2, 0, 1, 2);
  info->addWidget(LCruise, 2, 2, 1, 2);
  grid->addLayout(info, row++, 0, 1, 4);

  // Category and benefit.
  cbDiscount = new QComboBox(GbMain);
  cbDiscount->setObjectName("cbDiscount");
  LDiscount = label(GbMain);
  LDiscountSeat = label(GbMain);
  grid->addWidget(label(GbMain, QStringLiteral("Категория")), row, 0);
  grid->addWidget(cbDiscount, row, 1);
  grid->addWidget(LDiscount, row, 2);
  grid->addWidget(LDiscountSeat, row++, 3);

  GbBenefit = new QGroupBox(QStringLiteral("Категории для льготного проезда"), GbMain);
  auto* bl = new QVBoxLayout(GbBenefit);
  EdFName = new QLineEdit(GbBenefit);
  EdFName->setObjectName("EdFName");
  DBGBenefit =
      makeGrid(GbBenefit, {QStringLiteral("Наименование"), QStringLiteral("Кратко")}, "DBGBenefit");
  bl->addWidget(EdFName);
  bl->addWidget(DBGBenefit);
  grid->addWidget(GbBenefit, row++, 0, 1, 4);
  GbFoc = new QGroupBox(QStringLiteral("Категории для бесплатного проезда"), GbMain);
  auto* fl = new QVBoxLayout(GbFoc);
  EdFName1 = new QLineEdit(GbFoc);
  EdFName1->setObjectName("EdFName1");
  DBGFoc = makeGrid(GbFoc, {QStringLiteral("Наименование"), QStringLiteral("Кратко")}, "DBGFoc");
  fl->addWidget(EdFName1);
  fl->addWidget(DBGFoc);
  grid->addWidget(GbFoc, row++, 0, 1, 4);

  EdInf = new QLineEdit(GbMain);
  EdInf->setObjectName("EdInf");
  grid->addWidget(label(GbMain, QStringLiteral("Информация")), row, 0);
  grid->addWidget(EdInf, row++, 1, 1, 3);

  // Booking code (buy-out).
  sbPrev = label(GbMain, QStringLiteral("Код брони"));
  EdKod_Prev = new QLineEdit(GbMain);
  EdKod_Prev->setObjectName("EdKod_Prev");
  ui::setDigitField(EdKod_Prev);
  grid->addWidget(sbPrev, row, 0);
  grid->addWidget(EdKod_Prev, row++, 1);

  // Seat.
  EdPlace = new QLineEdit(GbMain);
  EdPlace->setObjectName("EdPlace");
  ui::setDigitField(EdPlace, true);
  LDopKol = label(GbMain, QStringLiteral("0"));
  LDopKol->setToolTip(QStringLiteral("Доп к-во мест"));
  grid->addWidget(label(GbMain, QStringLiteral("Место")), row, 0);
  grid->addWidget(EdPlace, row, 1);
  grid->addWidget(LDopKol, row++, 2);

  GbSeat = new QGroupBox(QStringLiteral("Салон"), GbMain);
  auto* sl = new QVBoxLayout(GbSeat);
  CbAllInfo = new QCheckBox(QStringLiteral("Вся информация"), GbSeat);
  CbAllInfo->setFocusPolicy(Qt::NoFocus);
  sgSeat = new QTableWidget(kSeatRows, kSeatColumns, GbSeat);
  sgSeat->setObjectName("sgSeat");
  sgSeat->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgSeat->setSelectionMode(QAbstractItemView::SingleSelection);
  sgSeat->setTabKeyNavigation(false);
  sgSeat->horizontalHeader()->hide();
  sgSeat->verticalHeader()->hide();
  sgSeat->horizontalHeader()->setDefaultSectionSize(32);
  sl->addWidget(CbAllInfo);
  sl->addWidget(sgSeat);
  grid->addWidget(GbSeat, row++, 0, 1, 4);

  // Baggage and passenger.
  EdBg = new QLineEdit(GbMain);
  EdBg->setObjectName("EdBg");
  ui::setDigitField(EdBg);
  grid->addWidget(label(GbMain, QStringLiteral("Багаж")), row, 0);
  grid->addWidget(EdBg, row++, 1);

  EdFIO = new QLineEdit(GbMain);
  EdFIO->setObjectName("EdFIO");
  DtBirth = new QDateEdit(GbMain);
  DtBirth->setObjectName("DtBirth");
  DtBirth->setDisplayFormat("dd.MM.yyyy");
  cbDoc = new QComboBox(GbMain);
  cbDoc->setObjectName("cbDoc");
  cbDoc->addItems({QStringLiteral("Паспорт"), QStringLiteral("Св о рожд")});
  EdAnyDoc = new QLineEdit(GbMain);
  EdAnyDoc->setObjectName("EdAnyDoc");
  EdInfDoc = new QLineEdit(GbMain);
  EdInfDoc->setObjectName("EdInfDoc");
  grid->addWidget(label(GbMain, QStringLiteral("Фамилия")), row, 0);
  grid->addWidget(EdFIO, row, 1);
  grid->addWidget(label(GbMain, QStringLiteral("Дата рождения")), row, 2);
  grid->addWidget(DtBirth, row++, 3);
  grid->addWidget(label(GbMain, QStringLiteral("Документ")), row, 0);
  grid->addWidget(cbDoc, row, 1);
  grid->addWidget(EdAnyDoc, row++, 2, 1, 2);
  grid->addWidget(label(GbMain, QStringLiteral("Данные документа")), row, 0);
  grid->addWidget(EdInfDoc, row++, 1, 1, 3);

  // Amounts and confirmation.
  LPrice = label(GbMain);
  LStTake = label(GbMain);
  LKomis = label(GbMain);
  LBaggage = label(GbMain);
  auto* fare = new QHBoxLayout;
  for (QLabel* l : {LPrice, LStTake, LKomis, LBaggage}) fare->addWidget(l);
  grid->addLayout(fare, row++, 0, 1, 4);
  EdPrice = new QLineEdit(GbMain);
  EdPrice->setObjectName("EdPrice");
  EdPrice->setReadOnly(true);
  EdPrice->setFocusPolicy(Qt::NoFocus);
  grid->addWidget(label(GbMain, QStringLiteral("К оплате")), row, 0);
  grid->addWidget(EdPrice, row++, 1);
  LInf = label(GbMain);
  BtYes = new QPushButton(QStringLiteral("ДА"), GbMain);
  BtYes->setObjectName("BtYes");
  BtNo = new QPushButton(QStringLiteral("НЕТ"), GbMain);
  BtNo->setObjectName("BtNo");
  for (QPushButton* b : {BtYes, BtNo}) b->setAutoDefault(false);
  grid->addWidget(LInf, row, 0);
  grid->addWidget(BtYes, row, 1);
  grid->addWidget(BtNo, row++, 2);
  EdCalcSum = new QLineEdit(GbMain);
  EdCalcSum->setObjectName("EdCalcSum");
  EdPay = new QLineEdit(GbMain);
  EdPay->setObjectName("EdPay");
  ui::setAmountField(EdPay);
  EdRet = new QLineEdit(GbMain);
  EdRet->setObjectName("EdRet");
  for (QLineEdit* e : {EdCalcSum, EdRet}) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
  }
  grid->addWidget(EdCalcSum, row, 0);
  grid->addWidget(EdPay, row, 1);
  grid->addWidget(EdRet, row++, 2);

  // Desk, counter and the register.
  GbInf = new QGroupBox(GbMain);
  auto* il = new QHBoxLayout(GbInf);
  LCount = label(GbInf);
  LCount->setObjectName("LCount");
  BtReset = new QPushButton(QStringLiteral("Del-Сброс"), GbInf);
  sbTerminal = label(GbInf, QStringLiteral("F6-Терминал"));
  BtReinit = new QPushButton(QStringLiteral("Срочная перезагрузка кассового аппарата"), GbInf);
  for (QPushButton* b : {BtReset, BtReinit}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
  }
  il->addWidget(LCount);
  il->addWidget(BtReset);
  il->addWidget(sbTerminal);
  il->addWidget(BtReinit);
  grid->addWidget(GbInf, row++, 0, 1, 4);

  connect(EdFStation, &QLineEdit::textEdited, this, &TFmMCashier::stationTyped);
  connect(DtSelTicket, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    LWeek->setText(WeekdayName(d));
    flow_->date = d;
  });
  connect(DBGRet_Cruise_St, &QTableWidget::currentCellChanged, this,
          [this](int r) { showTripInfo(r); });
  connect(EdFName, &QLineEdit::textEdited, this, [this] { fillCategories(false, false); });
  connect(EdFName1, &QLineEdit::textEdited, this, [this] { fillCategories(true, false); });
  connect(BtReset, &QPushButton::clicked, this, &TFmMCashier::clearCounter);
  connect(BtReinit, &QPushButton::clicked, this, [this] { dm_.Fp.ReinitRegisterAndReport(); });
  connect(BtYes, &QPushButton::clicked, this, [this] { ConfirmSale(); });
  connect(BtNo, &QPushButton::clicked, this, [this] { ResetWindow(); });

  for (QWidget* w : std::initializer_list<QWidget*>{cbDiscount, EdInf, EdPlace, EdPay})
    w->installEventFilter(this);
  resize(900, 760);
}

void TFmMCashier::declareFields() {
  ui::FormBase& f = form();
  f.field(EdFStation, kStationHint, [this] { return stationEnter(); })
      .field(DBGStation, kStationGridHint,
             [this] {
               takeStation();
               return false;
             })
      .field(DtSelTicket, kDateHint,
             [this] {
               form().focus(DtHour);
               return false;
             })
      .field(DtHour, kHourHint, [this] { return listTrips(); })
      .field(DBGRet_Cruise_St, kTripHint,
             [this] {
               chooseTrip();
               return false;
             })
      .field(cbDiscount, kCategoryHint, [this] { return categoryEnter(); })
      .field(EdFName, kFilterHint,
             [this] {
               if (DBGBenefit->rowCount() > 0) form().focus(DBGBenefit);
               return false;
             })
      .field(DBGBenefit, kCategoryGridHint,
             [this] {
               takeCategory(false);
               return false;
             })
      .field(EdFName1, kFilterHint,
             [this] {
               if (DBGFoc->rowCount() > 0) form().focus(DBGFoc);
               return false;
             })
      .field(DBGFoc, kCategoryGridHint,
             [this] {
               takeCategory(true);
               return false;
             })
      .field(EdInf, kInfHint, [this] { return informationEnter(); })
      .field(EdKod_Prev, kKodPrevHint, [] { return false; })
      .field(EdPlace, kSeatHint, [this] { return seatEnter(); })
      .field(sgSeat, kSeatMapHint,
             [this] {
               takeSeatCell();
               return false;
             })
      .field(EdBg, kBaggageHint, [this] { return baggageEnter(); })
      .field(EdFIO, kFioHint,
             [this] {
               if (EdFIO->text().trimmed().isEmpty()) {
                 base::messages().showMessage(texts::kSurnameRequired);
                 return false;
               }
               form().focus(DtBirth);
               return false;
             })
      .field(DtBirth, kBirthHint,
             [this] {
               form().focus(cbDoc);
               return false;
             })
      .field(cbDoc, kDocHint,
             [this] {
               form().focus(EdAnyDoc);
               return false;
             })
      .field(EdAnyDoc, kAnyDocHint,
             [this] {
               form().focus(EdInfDoc);
               return false;
             })
      .field(EdInfDoc, kInfDocHint,
             [this] {
               if (EdInfDoc->text().trimmed().isEmpty()) {
                 base::messages().showMessage(texts::kDocumentRequired);
                 return false;
               }
               if (showAmountDue()) form().focus(BtYes);
               return false;
             })
      .field(BtYes, kYesHint,
             [this] {
               ConfirmSale();
               return false;
             })
      .field(BtNo, kNoHint,
             [this] {
               ResetWindow();
               return false;
             })
      .field(EdPay, kPayHint, [this] {
        giveChange(false);
        return false;
      });

  // Keys of one field: the field first, the action last.
  auto keyIn = [&f](QWidget* field, QKeyCombination combo, ui::FormBase::Action action) {
    f.key(combo, std::move(action), field);
  };
  auto escIn = [&f](QWidget* field, ui::FormBase::Action action) {
    f.escape(std::move(action), field);
  };

  // Window-wide keys.
  f.key(Qt::Key_F10, [this] { close(); });
  f.key(Qt::Key_F9, [this] { ResetWindow(); });
  f.key(Qt::CTRL | Qt::Key_C, [this] { dm_.Fp.ReinitRegisterAndReport(); });
  f.key(Qt::Key_F7, [this] { changeBase(); });
  f.escape([] {});  // Esc steps back where a field says so; it never closes the window

  // Destination.
  escIn(EdFStation, [this] {
    EdFStation->clear();
    flow_->destination = 0;
    flow_->destinationText.clear();
    DBGStation->hide();
  });
  keyIn(EdFStation, Qt::CTRL | Qt::Key_F2, [this] {
    if (flow_->destination <= 0) return;
    flow_->departure = flow_->destination;
    LDepStation->setText(flow_->destinationText);
  });
  keyIn(EdFStation, Qt::Key_F6, [this] { toggleGroupMode(); });
  keyIn(DBGStation, Qt::Key_F9, [this] { form().focus(EdFStation); });

  // Date and time.
  keyIn(DtSelTicket, Qt::Key_Up, [this] { shiftDate(1); });
  keyIn(DtSelTicket, Qt::Key_Down, [this] { shiftDate(-1); });
  keyIn(DtSelTicket, Qt::Key_F6, [this] { toggleGroupMode(); });
  keyIn(DtHour, Qt::Key_F8, [this] { form().focus(DtSelTicket); });

  // Trips: the buy-out (F5) and the booking information (F6) come with the bookings.
  keyIn(DBGRet_Cruise_St, Qt::Key_F5, [] {});
  keyIn(DBGRet_Cruise_St, Qt::Key_F6, [] {});
  keyIn(DBGRet_Cruise_St, Qt::Key_Delete, [this] { clearCounter(); });

  // Category.
  keyIn(cbDiscount, Qt::Key_F2, [this] {
    if (cbDiscount->currentIndex() != 0) return;
    infCategory_ = 0;
    EdInf->show();
    EdInf->setReadOnly(false);
    form().focus(EdInf);
  });
  keyIn(cbDiscount, Qt::Key_F4, [this] {
    if (!EdPlace->isEnabled()) annulLastTicket();
  });
  keyIn(cbDiscount, Qt::Key_F8, [this] { form().focus(DtSelTicket); });
  keyIn(cbDiscount, Qt::Key_Delete, [this] { clearCounter(); });
  keyIn(EdFName, Qt::Key_F5, [this] {
    fillCategories(false, true);
    if (DBGBenefit->rowCount() > 0) form().focus(DBGBenefit);
  });
  keyIn(EdFName1, Qt::Key_F5, [this] {
    fillCategories(true, true);
    if (DBGFoc->rowCount() > 0) form().focus(DBGFoc);
  });
  keyIn(DBGBenefit, Qt::Key_F8, [this] { form().focus(EdFName); });
  keyIn(DBGFoc, Qt::Key_F8, [this] { form().focus(EdFName1); });

  // Booking code: the buy-out comes with the bookings.
  keyIn(EdKod_Prev, Qt::Key_F8, [this] { form().focus(DtSelTicket); });

  // Seat.
  keyIn(EdPlace, Qt::Key_F2, [this] { showSeatMap(false, false); });
  keyIn(EdPlace, Qt::CTRL | Qt::Key_F2, [this] { showSeatMap(true, false); });
  keyIn(EdPlace, Qt::Key_F3, [this] { hideSeatMap(); });
  keyIn(EdPlace, Qt::Key_F4, [this] { annulLastTicket(); });
  keyIn(EdPlace, Qt::Key_F5, [this] { showSeatMap(false, true); });
  keyIn(EdPlace, Qt::Key_F6, [] {});  // the group sale comes later
  keyIn(EdPlace, Qt::Key_F8, [this] { form().focus(cbDiscount); });
  escIn(EdPlace, [this] { hideSeatMap(); });
  escIn(sgSeat, [this] { form().focus(EdPlace); });

  // Baggage and passenger.
  keyIn(EdBg, Qt::Key_F8, [this] { focusSeatOrCategory(); });
  keyIn(EdFIO, Qt::Key_F8, [this] { form().focus(EdBg); });
  keyIn(DtBirth, Qt::Key_F8, [this] { form().focus(EdFIO); });
  keyIn(cbDoc, Qt::Key_F8, [this] { form().focus(DtBirth); });
  keyIn(EdAnyDoc, Qt::Key_F8, [this] { form().focus(cbDoc); });
  keyIn(EdInfDoc, Qt::Key_F8, [this] { form().focus(EdAnyDoc); });

  // Confirmation.
  keyIn(BtYes, Qt::Key_Right, [this] { form().focus(BtNo); });
  keyIn(BtNo, Qt::Key_Left, [this] { form().focus(BtYes); });
  keyIn(BtYes, Qt::Key_F6, [this] { cardPayment(); });
  keyIn(BtYes, Qt::Key_F8, [this] { form().focus(flow_->passengerRequired ? EdInfDoc : EdBg); });
  keyIn(BtYes, Qt::Key_Delete, [this] { clearCounter(); });
  keyIn(BtNo, Qt::Key_Delete, [this] { clearCounter(); });

  // Change.
  keyIn(EdPay, Qt::Key_F12, [this] { giveChange(true); });
  escIn(EdPay, [this] {
    EdPay->clear();
    ResetWindow();
  });
}

void TFmMCashier::applySettings() {
  const SaleWindowSettings& s = flow_->settings();
  EdPlace->setEnabled(!s.hideSeat);
  GbInf->setTitle(QStringLiteral(" Касса ") + QString::number(dm_.CurCheckOut));
  cbDiscount->addItems(DiscountCategoryItems(s.hasKomission));
  sbTerminal->setVisible(dm_.HasTerminal);
}

void TFmMCashier::showEvent(QShowEvent* e) {
  ui::FormDialog::showEvent(e);
  if (activated_) return;
  activated_ = true;
  if (!flow_->settings().checkInf)
    base::messages().showMessage(
        QStringLiteral(" Работа в режиме отладки. Кассовый аппарат не подключен "));
  form().focus(flow_->destination > 0 ? static_cast<QWidget*>(DtSelTicket) : EdFStation);
}

void TFmMCashier::done(int r) {
  closing();
  ui::FormDialog::done(r);
}

void TFmMCashier::closing() {
  if (closed_) return;
  closed_ = true;
  TCashier->stop();
  try {
    flow_->SetDeskCruiseWork(0);
  } catch (const db::Error& e) {
    showDbError(e.text());
  }
  if (remote_ != 0) {
    // The station connection goes back to this station's database.
    try {
      dm_.DbCousin.close();
      dm_.ReconnectHomeBase();
    } catch (const db::Error& e) {
      showDbError(e.text());
    }
  }
}

bool TFmMCashier::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == EdPay) {
      TCashier->stop();
    } else if (watched == EdInf) {
      TCashier->start();
    } else if (watched == EdPlace || watched == cbDiscount) {
      if (!TCashier->isActive()) TCashier->start();
      if (watched == EdPlace && EdPlace->text().trimmed() == "0") EdPlace->setReadOnly(true);
    }
  }
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmMCashier::showDbError(const QString& text) {
  base::messages().showMessage(text);
}

// ---------------------------------------------------------------------------------------------
// Reset

void TFmMCashier::ResetWindow() {
  TCashier->stop();
  try {
    flow_->Reset(today());
  } catch (const db::Error& e) {
    showDbError(e.text());
  }
  EdFStation->setReadOnly(false);
  cbStation->setCurrentIndex(0);
  DBGStation->setEnabled(true);
  EdFStation->setText(flow_->destinationText);
  DBGStation->hide();
  DBGStation->setRowCount(0);
  try {
    LDepStation->setText(flow_->StationName(flow_->departure));
  } catch (const db::Error& e) {
    showDbError(e.text());
  }
  DtSelTicket->setDate(today());
  LWeek->setText(WeekdayName(today()));
  DtHour->setTime(QTime(0, 0));
  EdKod_Prev->clear();
  EdKod_Prev->hide();
  sbPrev->hide();
  clearCategory();
  EdPlace->clear();
  EdPlace->setReadOnly(false);
  EdBg->clear();
  EdPrice->clear();
  setFare(nullptr);
  DBGRet_Cruise_St->setRowCount(0);
  DBGRet_Cruise_St->hide();
  hideSeatMap();
  for (QLabel* l : {LRoute, LTimeArr, LDopSeat, LBron, LBronFrom, LBronTo, LCruiseWork, LCruise,
                    EdInfTime, LInf, LDiscountSeat})
    l->clear();
  LDopKol->setText(QStringLiteral("0"));
  BtYes->show();
  issue_->ClearCounter();
  change_.reset();
  EdCalcSum->clear();
  EdPay->clear();
  clearPassenger();
  setPassengerEnabled(false);
  updateCaption();
  if (isVisible())
    form().focus(flow_->destination > 0 ? static_cast<QWidget*>(DtSelTicket) : EdFStation);
}

void TFmMCashier::clearCategory() {
  cbDiscount->setCurrentIndex(0);
  flow_->benefit = 0;
  infCategory_ = 0;
  LDiscount->clear();
  EdInf->clear();
  EdInf->hide();
  GbBenefit->hide();
  GbFoc->hide();
}

void TFmMCashier::clearCounter() {
  issue_->ClearCounter();
  updateCaption();
}

void TFmMCashier::updateCaption() {
  try {
    GbMain->setTitle(issue_->StatusCaption(remote_));
  } catch (const db::Error& e) {
    showDbError(e.text());
  }
  LCount->setText(issue_->CounterText());
}

void TFmMCashier::setPassengerEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{EdFIO, DtBirth, cbDoc, EdAnyDoc, EdInfDoc})
    w->setEnabled(on);
}

void TFmMCashier::clearPassenger() {
  EdFIO->clear();
  DtBirth->setDate(QDate(2000, 1, 1));
  cbDoc->setCurrentIndex(0);
  EdAnyDoc->clear();
  EdInfDoc->clear();
}

void TFmMCashier::setFare(const FareRecord* fare) {
  if (!fare) {
    for (QLabel* l : {LPrice, LStTake, LKomis, LBaggage}) l->clear();
    return;
  }
  LPrice->setText(QStringLiteral("Усл.пер ") + MoneyText(fare->fare));
  LStTake->setText(QStringLiteral("Ст.сбор ") + MoneyText(fare->stTake));
  LKomis->setText(QStringLiteral("Комис ") + MoneyText(fare->komission));
  LBaggage->setText(QStringLiteral("Багаж ") + MoneyText(fare->priceBag));
}

// ---------------------------------------------------------------------------------------------
// Destination, date, trips

void TFmMCashier::stationTyped(const QString& text) {
  if (flow_->groupMode) return;
  flow_->destination = 0;
  flow_->destinationText.clear();
  DBGStation->setRowCount(0);
  if (text.trimmed().isEmpty()) {
    DBGStation->hide();
    return;
  }
  try {
    stations_ = flow_->StationsByPrefix(text);
  } catch (const db::Error& e) {
    showDbError(e.text());
    return;
  }
  DBGStation->setRowCount(static_cast<int>(stations_.size()));
  for (int i = 0; i < static_cast<int>(stations_.size()); ++i)
    setRow(DBGStation, i, {stations_[static_cast<size_t>(i)].name});
  if (!stations_.empty()) DBGStation->setCurrentCell(0, 0);
  DBGStation->setVisible(!stations_.empty());
}

bool TFmMCashier::stationEnter() {
  if (flow_->groupMode || (flow_->destination > 0 && !flow_->destinationText.isEmpty() &&
                           EdFStation->text() == flow_->destinationText)) {
    form().focus(DtSelTicket);
    return false;
  }
  if (!EdFStation->text().trimmed().isEmpty() && DBGStation->rowCount() > 0) {
    DBGStation->show();
    form().focus(DBGStation);
  }
  return false;
}

void TFmMCashier::takeStation() {
  const int r = DBGStation->currentRow();
  if (r < 0 || r >= static_cast<int>(stations_.size())) return;
  flow_->destination = stations_[static_cast<size_t>(r)].id;
  flow_->destinationText = stations_[static_cast<size_t>(r)].name;
  EdFStation->setText(flow_->destinationText);
  DBGStation->hide();
  form().focus(DtSelTicket);
}

void TFmMCashier::toggleGroupMode() {
  flow_->groupMode = !flow_->groupMode;
  cbStation->setCurrentIndex(flow_->groupMode ? 1 : 0);
  if (flow_->groupMode) {
    stations_.clear();
    DBGStation->setRowCount(0);
    DBGStation->hide();
    DBGStation->setEnabled(false);
    flow_->destination = 0;
    flow_->destinationText.clear();
    EdFStation->setText(QStringLiteral("Москва"));
    EdFStation->setReadOnly(true);
    form().focus(DtSelTicket);
  } else {
    EdFStation->clear();
    EdFStation->setReadOnly(false);
    DBGStation->setEnabled(true);
  }
}

void TFmMCashier::shiftDate(int days) {
  DtSelTicket->setDate(DtSelTicket->date().addDays(days));
}

bool TFmMCashier::listTrips() {
  flow_->date = DtSelTicket->date();
  QString refusal;
  try {
    refusal = flow_->ListTrips(today(), DtHour->time());
  } catch (const db::Error& e) {
    showDbError(e.text());
    return false;
  }
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    form().focus(refusal == texts::kNoDestination ? static_cast<QWidget*>(EdFStation)
                                                  : DtSelTicket);
    return false;
  }
  const auto& list = flow_->tripList;
  DBGRet_Cruise_St->setRowCount(0);
  DBGRet_Cruise_St->setRowCount(static_cast<int>(list.size()));
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const TripRow& t = list[static_cast<size_t>(i)];
    setRow(DBGRet_Cruise_St, i,
           {t.nomer, t.timeDept.toString("HH:mm"), t.markBus, QString::number(t.seat),
            QString::number(t.freeSeat),
            MoneyText(TripListPrice(t.price, t.komis, flow_->date, today())), t.carrierCell()});
  }
  DBGRet_Cruise_St->show();
  if (!list.empty()) DBGRet_Cruise_St->setCurrentCell(0, 0);
  showTripInfo(list.empty() ? -1 : 0);
  DtHour->setTime(QTime(0, 0));
  form().focus(DBGRet_Cruise_St);
  return false;
}

void TFmMCashier::showTripInfo(int row) {
  const auto& list = flow_->tripList;
  if (row < 0 || row >= static_cast<int>(list.size())) return;
  const TripRow& t = list[static_cast<size_t>(row)];
  LRoute->setText(t.routeName);
  LTimeArr->setText(t.timeArr.toString("HH:mm"));
  LDopSeat->setText(QString::number(t.freeDopSeat));
  LBron->setText(QString::number(t.bron));
  LBronFrom->setText(QString::number(t.inBronSt));
  LBronTo->setText(QString::number(t.outBronSt));
}

void TFmMCashier::chooseTrip() {
  const int row = DBGRet_Cruise_St->currentRow();
  if (row < 0 || row >= static_cast<int>(flow_->tripList.size())) return;
  SaleFlow::Choice c;
  try {
    c = flow_->ChooseTrip(
        row, today(), [this](int cw) { issue_->DeleteUnregistered(cw); }, false);
  } catch (const db::Error& e) {
    showDbError(e.text());
    return;
  }
  if (!c.ok) {
    if (!c.refusal.isEmpty()) base::messages().showMessage(c.refusal);
    return;
  }
  setPassengerEnabled(flow_->passengerRequired);
  EdInfTime->setText(QStringLiteral(" Время отправления ") +
                     flow_->trip->timeDept.toString("HH:mm"));
  if (flow_->groupMode) EdFStation->setText(flow_->destinationText);
  LCruiseWork->setText(flow_->Roll());
  LCruise->setText(QString::number(flow_->trip->cruise));
  proposeSeat(c.seat);
  DBGRet_Cruise_St->hide();
  form().focus(cbDiscount);
}

void TFmMCashier::proposeSeat(int seat) {
  EdPlace->setText(seat != 0 ? QString::number(seat) : QString());
  EdPlace->setReadOnly(flow_->transit);
  updateSeatLabels();
}

void TFmMCashier::updateSeatLabels() {
  LDiscountSeat->setText(QStringLiteral("Льготных - ") +
                         QString::number(flow_->seats.discountCount));
  LDopKol->setText(QString::number(flow_->seats.FreeMasFirst.size()));
}

// ---------------------------------------------------------------------------------------------
// Category and benefit

bool TFmMCashier::categoryEnter() {
  const int cat = cbDiscount->currentIndex();
  // The information belongs to the category it was typed for.
  if (cat != infCategory_) {
    EdInf->clear();
    EdInf->hide();
  }
  flow_->benefit = 0;
  LDiscount->clear();
  GbBenefit->hide();
  GbFoc->hide();
  if (cat <= 0) {
    focusSeatOrBaggage();
    return false;
  }
  const bool foc = cat != 1;
  (foc ? GbFoc : GbBenefit)->show();
  QLineEdit* filter = foc ? EdFName1 : EdFName;
  filter->clear();
  fillCategories(foc, false);
  form().focus(filter);
  return false;
}

void TFmMCashier::fillCategories(bool foc, bool fragment) {
  QLineEdit* filter = foc ? EdFName1 : EdFName;
  QTableWidget* grid = foc ? DBGFoc : DBGBenefit;
  try {
    categories_ = flow_->Categories(foc, filter->text(), fragment);
  } catch (const db::Error& e) {
    showDbError(e.text());
    return;
  }
  categoriesFoc_ = foc;
  grid->setRowCount(static_cast<int>(categories_.size()));
  for (int i = 0; i < static_cast<int>(categories_.size()); ++i) {
    const CategoryRow& c = categories_[static_cast<size_t>(i)];
    setRow(grid, i, {c.name, c.shortName});
  }
  if (!categories_.empty()) grid->setCurrentCell(0, 0);
}

void TFmMCashier::takeCategory(bool foc) {
  QTableWidget* grid = foc ? DBGFoc : DBGBenefit;
  const int r = grid->currentRow();
  if (categoriesFoc_ != foc || r < 0 || r >= static_cast<int>(categories_.size())) return;
  const CategoryRow& c = categories_[static_cast<size_t>(r)];
  (foc ? GbFoc : GbBenefit)->hide();
  LDiscount->setText(c.shortName);
  flow_->benefit = c.id;
  infCategory_ = cbDiscount->currentIndex();
  EdInf->show();
  EdInf->setReadOnly(false);
  form().focus(EdInf);
}

bool TFmMCashier::informationEnter() {
  const QString prefix = LDiscount->text().trimmed();
  if (!prefix.isEmpty() && !EdInf->text().startsWith(prefix + " "))
    EdInf->setText(prefix + " " + EdInf->text());
  focusSeatOrBaggage();
  return false;
}

// ---------------------------------------------------------------------------------------------
// Seat

void TFmMCashier::focusSeatOrCategory() {
  form().focus(EdPlace->isEnabled() ? static_cast<QWidget*>(EdPlace) : cbDiscount);
}

void TFmMCashier::focusSeatOrBaggage() {
  form().focus(EdPlace->isEnabled() ? static_cast<QWidget*>(EdPlace) : EdBg);
}

bool TFmMCashier::seatEnter() {
  const QString text = EdPlace->text().trimmed();
  if (text.isEmpty()) {
    ResetWindow();
    return false;
  }
  // A transit instance proposes its places itself; nothing typed is checked there.
  if (!flow_->transit) {
    const int freeDop = flow_->trip ? flow_->trip->freeDopSeat : 0;
    const QString refusal = SeatRefusal(text, flow_->capacity, flow_->seats, freeDop,
                                        !EdKod_Prev->text().trimmed().isEmpty());
    if (!refusal.isEmpty()) {
      base::messages().showMessage(refusal);
      focusSeatOrCategory();
      return false;
    }
  }
  hideSeatMap();
  form().focus(EdBg);
  return false;
}

void TFmMCashier::showSeatMap(bool freeView, bool choose) {
  QString refusal;
  QStringList cells;
  try {
    cells = flow_->SeatMap(freeView, &refusal);
  } catch (const db::Error& e) {
    showDbError(e.text());
    return;
  }
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    return;
  }
  updateSeatLabels();
  sgSeat->clearContents();
  for (int i = 0; i < cells.size() && i < kSeatRows * kSeatColumns; ++i)
    sgSeat->setItem(i / kSeatColumns, i % kSeatColumns, new QTableWidgetItem(cells[i]));
  CbAllInfo->setChecked(!freeView);
  GbSeat->show();
  if (choose) {
    seatMapMode_ = 1;
    sgSeat->setCurrentCell(0, 0);
    form().focus(sgSeat);
  }
}

void TFmMCashier::hideSeatMap() {
  GbSeat->hide();
}

void TFmMCashier::takeSeatCell() {
  QTableWidgetItem* item = sgSeat->currentItem();
  if (!item) return;
  const QString cell = item->text().trimmed();
  bool ok = false;
  const int seat = cell.toInt(&ok);
  if (cell.isEmpty() || cell == "*" || !ok || seat <= 0) return;
  EdPlace->setText(QString::number(seat));
  hideSeatMap();
  form().focus(EdBg);
}

// ---------------------------------------------------------------------------------------------
// Baggage, amount due, confirmation

bool TFmMCashier::baggageEnter() {
  const QString refusal = BaggageRefusal(EdBg->text(), flow_->settings().baggageLimit);
  if (!refusal.isEmpty()) {
    base::messages().showMessage(refusal);
    return false;
  }
  if (flow_->passengerRequired) {
    form().focus(EdFIO);
    return false;
  }
  if (showAmountDue()) form().focus(BtYes);
  return false;
}

bool TFmMCashier::showAmountDue() {
  if (!flow_->trip) return false;
  try {
    FareRecord rec;
    const FareInput in = flow_->BuildFareInput(EdBg->text(), cbDiscount->currentIndex(), today());
    if (!CalcFare(flow_->db(), in, FareSettings::read(flow_->db()), rec)) return false;
    EdPrice->setText(MoneyText(rec.total()));
    setFare(&rec);
  } catch (const db::Error& e) {
    showDbError(e.text());
    return false;
  }
  return true;
}

void TFmMCashier::cardPayment() {
  if (!dm_.HasTerminal) return;
  const QString number =
      base::messages().askText(QString(), texts::kTerminalReceipt, QString(), 2).trimmed();
  bool ok = false;
  const int receipt = number.toInt(&ok);
  if (!ok || receipt <= 0) return;
  ConfirmSale(receipt);
}

void TFmMCashier::ConfirmSale(int terminalReceipt) {
  if (flow_->passengerRequired) {
    PassengerData p{EdFIO->text(), DtBirth->date(), cbDoc->currentText(), EdAnyDoc->text(),
                    EdInfDoc->text()};
    const QString refusal = PassengerRefusal(p);
    if (!refusal.isEmpty()) {
      base::messages().showMessage(refusal);
      return;
    }
  }
  TCashier->stop();
  BtYes->hide();
  LInf->setText(QStringLiteral("ПЕЧАТЬ ЧЕКА "));

  SaleFlow::Fields f;
  f.seatText = EdPlace->text();
  f.amountText = EdPrice->text();
  f.baggageText = EdBg->text();
  f.category = cbDiscount->currentIndex();
  f.information = EdInf->text().trimmed();
  f.passenger = {EdFIO->text(), DtBirth->date(), cbDoc->currentText(), EdAnyDoc->text(),
                 EdInfDoc->text()};
  f.terminalReceipt = terminalReceipt;
  f.remoteStation = remote_;
  SaleOutcome out;
  try {
    out = issue_->ConfirmSale(flow_->BuildRequest(f, today()));
  } catch (const db::Error& e) {
    showDbError(e.text());
    out.status = SaleStatus::Refused;
  }

  LInf->clear();
  BtYes->show();
  updateCaption();
  if (out.sold()) {
    setFare(&out.fare);
    EdBg->clear();
  }
  if (out.resetWindow) {
    ResetWindow();
    return;
  }
  if (!out.proposeSeat) {
    form().focus(BtYes);
    return;
  }
  if (out.sold()) {
    clearPassenger();
    clearCategory();
  } else if (out.status == SaleStatus::NotRegistered) {
    EdInf->clear();
  }
  proposeSeat(out.nextSeat);
  focusSeatOrCategory();
}

void TFmMCashier::annulLastTicket() {
  LInf->setText(QStringLiteral("БИЛЕТ АНУЛИРУЕТСЯ"));
  AnnulOutcome out;
  try {
    out = issue_->AnnulLastTicket();
  } catch (const db::Error& e) {
    showDbError(e.text());
  }
  LInf->clear();
  updateCaption();
  if (!out.done) return;
  try {
    flow_->RebuildSeats();
  } catch (const db::Error& e) {
    showDbError(e.text());
  }
  if (EdPlace->isEnabled()) ResetWindow();
}

// ---------------------------------------------------------------------------------------------
// Change

void TFmMCashier::changeBase() {
  if (!change_.press({EdPrice->text().trimmed(), issue_->groupSum, issue_->counterSum()})) return;
  EdCalcSum->setText(change_.calcSumText());
  if (change_.focusPay()) form().focus(EdPay);
}

void TFmMCashier::giveChange(bool fromHryvnia) {
  const auto received = ui::readAmount(EdPay->text());
  if (!received) return;
  double amount = *received;
  if (fromHryvnia) {
    EdPay->setText(ChangeBase::receivedInAccountingCurrency(amount));
    amount = ui::readAmount(EdPay->text()).value_or(0);
  }
  const ChangeBase::Change c = change_.change(amount);
  EdRet->setText(c.text);
  QPalette p = EdRet->palette();
  p.setColor(QPalette::Base, c.negative ? QColor(Qt::red) : palette().color(QPalette::Base));
  EdRet->setPalette(p);
  EdPay->clear();
  ResetWindow();
}

}  // namespace sale
