/*
 * Runs the cashier's main window. The personnel number, password and confirmation fields take the
 * cashier through a login. After that, two menus, each chosen by one digit, open the sale, return,
 * fee, register and report windows. The constructor builds the register operations, login service
 * and service menu over the shared data module and fills the std::function hooks with default
 * openers. Each login check returns a Step, which applyStep turns into enabled fields and focus.
 * RemoteStation holds an open link to another station, and closing runs the login service's close
 * sequence once.
 */
#include "app/fm_cashier_place.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "backoffice/ui/duplication_notice.h"
#include "base/messages.h"
#include "desk/rights.h"
#include "desk/ui/remote_station.h"
#include "desk/ui/status_area.h"
#include "money/journal.h"
#include "money/ui/fm_control_z.h"
#include "payments/ui/fm_dues.h"
#include "payments/ui/fm_in_money.h"
#include "payments/ui/fm_rect.h"
#include "payments/ui/fm_sel_bag.h"
#include "reference/ui/fm_station.h"
#include "returns/ui/fm_ret_ticket.h"
#include "sale/ui/fm_reconcile.h"
#include "trips/ui/fm_cruise_cashier.h"
#include "ui/filters.h"
#include "ui/formbase.h"
#include "ui/formdialog.h"
#include "ui/hintbar.h"

namespace app {

namespace {

// These captions are shown as labels above each choice field. The digit released in the field
// selects the item through eventFilter; the caption text plays no part.
const char* kFirstMenu[] = {"1 - ВЫДАЧА БИЛЕТОВ",
                            "2 - ВОЗВРАТ БИЛЕТОВ",
                            "3 - КВИТАНЦИИ РАЗНЫХ СБОРОВ",
                            "4 - ПОДКЛЮЧИТЬСЯ К УДАЛЕННОЙ АВТОСТАНЦИИ",
                            "5 - БРОНИРОВАНИЕ",
                            "6 - СПРАВКА О РЕЙСАХ",
                            "7 - СЛУЖЕБНЫЕ ОПЕРАЦИИ",
                            "8 - АВТОСТАНЦИОННЫЕ УСЛУГИ",
                            "9 -ВЫДАЧА БАГАЖНОГО БИЛЕТА",
                            "F4 - Cлед меню"};
const char* kSecondMenu[] = {"1-ПРОВЕРКА ПЕЧАТАЮЩЕГО УСТР-ВА",
                             "2-ВЫДАЧА ФИСКАЛЬНОГО ОТЧЕТА ПО ДАТЕ",
                             "3-ВЫДАЧА ФИСКАЛЬНОГО ОТЧЕТА ПО НОМЕРУ",
                             "4-ПОЛУЧИТЬ СУММУ В КАССОВОМ АППАРАТЕ",
                             "5-ВЫДАЧА Z-ОТЧЕТА",
                             "6-СПРАВКА О РЕЙСАХ",
                             "7-ВЫДАЧА X-ОТЧЕТА",
                             "8-КОПИЯ ЧЕКА",
                             "9-СВЕРКА С ЖУРНАЛОМ КАССОВОГО АППАРАТА",
                             "F4 - Пред меню"};

const QString kNomerHint = QStringLiteral("F10-ВЫХОД");
const QString kPasswordHint = QStringLiteral("Укажите пароль F10-ВЫХОД");
const QString kPassword1Hint = QStringLiteral("Подтвердите пароль. F10-ВЫХОД");
const QString kLinkedRefusal =
    QStringLiteral(" Операция недоступна при подключении к удаленной станции ");
const QString kChoiceHint =
    QStringLiteral("Сделайте выбор F3-Изменить пароль F4-Cледующее меню F9-ВЫХОД");
const QString kChoice1Hint =
    QStringLiteral("Сделайте выбор F3-Изменить пароль F4-Предідущее меню F9-ВЫХОД");

}  // namespace

// A key of zero or below, for example when the directory is left without a choice, gives nullopt;
// otherwise the chosen key and name are returned as a pair.
std::optional<std::pair<int, QString>> pickStation(desk::TDmSt& dm, const QString& seed) {
  const reference::ChosenStation s = reference::ChooseStation(dm, seed);
  if (s.key <= 0) return std::nullopt;
  return std::make_pair(s.key, s.name);
}

TFmCashier_Place::TFmCashier_Place(desk::TDmSt& dm, QWidget* parent)
    : QMainWindow(parent), dm_(dm) {
  setWindowTitle(QStringLiteral("Рабочее место кассира"));
  // Order matters: login_ holds a reference to *ops_, so ops_ must exist before it, and
  // setRegisterOps rebuilds login_ whenever ops_ changes.
  ops_ = std::make_unique<shift::FiscalRegisterOps>(dm_.Fp);
  login_ = std::make_unique<shift::LoginService>(dm_, *ops_);
  service_ = std::make_unique<shift::ServiceMenu>(dm_, dm_.Fp);
  chooseRemoteStation = [this] { return desk::ChooseRemoteStation(dm_); };
  openTripInfo = [this] {
    trips::ShowCruiseList(dm_.DbStation, ui::dialogParent(),
                          [this](const QString& seed) { return pickStation(dm_, seed); });
  };
  // The fee window alone is shown without waiting: the menu stays usable beside it.
  openFees = [this] {
    auto* w = new payments::TFmDues(dm_, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  };
  // The return window is modal, so the menu waits until it closes; firstMenu then ends any remote
  // link.
  openReturn = [this](int remote) {
    returns::TFmRetTicket w(dm_, remote, ui::dialogParent());
    w.exec();
  };
  openStationServices = [this] {
    payments::TFmRect w(dm_, ui::dialogParent());
    // The chooser captures w by reference, so it is valid only while w lives in this scope. It
    // maps the chosen Z period's period, cashier and desk into a ManualPeriod, or gives nullopt
    // when no period is chosen.
    w.choosePeriod = [this, &w](const QDate& date) -> std::optional<payments::ManualPeriod> {
      const auto z = money::ChooseZPeriod(dm_, date, &w);
      if (!z) return std::nullopt;
      return payments::ManualPeriod{z->period, z->cashier, z->desk};
    };
    w.exec();
  };
  openBaggage = [this](int remoteStation) {
    payments::OpenBaggageWindow(dm_, remoteStation, ui::dialogParent());
  };
  openCashInOut = [this] {
    payments::TFmIn_Money w(dm_, ui::dialogParent());
    w.exec();
  };
  openReconcile = [this] {
    sale::TFmReconcile w(dm_, ui::dialogParent());
    w.exec();
  };
  // On cancel it returns false and leaves last and number as they were. On accept it fills both
  // from the dialog.
  askCopyReceipt = [](bool& last, QString& number) {
    TFmCopyReceipt dlg(ui::dialogParent());
    if (dlg.exec() != QDialog::Accepted) return false;
    last = dlg.lastReceipt();
    number = dlg.number();
    return true;
  };
  // buildUi must run first, because declareFields registers the edits that buildUi creates.
  buildUi();
  declareFields();
}

TFmCashier_Place::~TFmCashier_Place() = default;

// login_ is rebuilt so it refers to the new register. service_ keeps working over dm_.Fp and is
// not rebuilt.
void TFmCashier_Place::setRegisterOps(std::unique_ptr<shift::RegisterOps> ops) {
  ops_ = std::move(ops);
  login_ = std::make_unique<shift::LoginService>(dm_, *ops_);
}

void TFmCashier_Place::buildUi() {
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  status_ = new desk::StatusArea(dm_, central);
  outer->addWidget(status_);
  auto* grid = new QGridLayout;
  outer->addLayout(grid, 1);
  // Puts a caption in column 0 and a new edit in column 1 of the given row, and writes the edit
  // back through the pointer reference so the member is set.
  auto addRow = [&](int row, const QString& caption, QLineEdit*& edit, const char* name) {
    grid->addWidget(new QLabel(caption, central), row, 0);
    edit = new QLineEdit(central);
    edit->setObjectName(QString::fromLatin1(name));
    grid->addWidget(edit, row, 1);
  };
  addRow(0, QStringLiteral("Табельный номер"), EdNomer, "EdNomer");
  addRow(1, QStringLiteral("Пароль"), EdPassword, "EdPassword");
  addRow(2, QStringLiteral("Подтверждение пароля"), EdPassword1, "EdPassword1");
  ui::setDigitField(EdNomer);
  EdPassword->setEchoMode(QLineEdit::Password);
  EdPassword1->setEchoMode(QLineEdit::Password);

  auto* menus = new QGridLayout();
  auto* left = new QVBoxLayout();
  auto* right = new QVBoxLayout();
  for (const char* t : kFirstMenu) left->addWidget(new QLabel(QString::fromUtf8(t), central));
  for (const char* t : kSecondMenu) right->addWidget(new QLabel(QString::fromUtf8(t), central));
  EdChoice = new QLineEdit(central);
  EdChoice->setObjectName("EdChoice");
  EdChoice1 = new QLineEdit(central);
  EdChoice1->setObjectName("EdChoice1");
  // The menu fields are read-only with length one, so they never hold a choice as text.
  // eventFilter catches the digit on key release and runs the item.
  for (QLineEdit* e : {EdChoice, EdChoice1}) {
    e->setReadOnly(true);
    e->setMaxLength(1);
    e->installEventFilter(this);
  }
  left->addWidget(EdChoice);
  right->addWidget(EdChoice1);
  menus->addLayout(left, 0, 0);
  menus->addLayout(right, 0, 1);
  grid->addLayout(menus, 3, 0, 1, 2);

  // The exit label and the banner keep their room while hidden and the spare height goes
  // below them, so nothing the cashier reads moves when they show or hide.
  LExit = new QLabel(QStringLiteral("F9-ВЫХОД"), central);
  ui::keepRoomWhenHidden(LExit);
  LExit->hide();
  grid->addWidget(LExit, 4, 0);

  // banner and duplication_ point to the same notice. duplicate() runs the work through
  // duplication_.
  banner = duplication_ = new backoffice::DuplicationNotice(central);
  ui::keepRoomWhenHidden(banner);
  grid->addWidget(banner, 5, 0, 1, 2);
  // Row 6 takes all spare height, which keeps rows 0 to 5 in place.
  grid->setRowStretch(6, 1);

  setCentralWidget(central);
  setStatusBar(new ui::HintBar(this));
  // At start only the personnel number is enabled; the login steps enable the other fields.
  for (QLineEdit* e : {EdPassword, EdPassword1, EdChoice, EdChoice1}) e->setEnabled(false);
}

void TFmCashier_Place::declareFields() {
  form_ = new ui::FormBase(this);
  form_->setStatusLine(statusBar());
  // Each Enter handler hands the field's text to the login service and applies the Step it
  // returns.
  form_->field(EdNomer, kNomerHint, [this] {
    applyStep(login_->checkNomer(EdNomer->text()));
    return false;  // applyStep moves the focus
  });
  form_->field(EdPassword, kPasswordHint, [this] {
    applyStep(login_->checkPassword(EdPassword->text()));
    return false;
  });
  form_->field(EdPassword1, kPassword1Hint, [this] {
    // The login service compares the new password with its confirmation. On StayOnPassword both
    // fields are emptied, so the cashier types both again.
    const auto step = login_->setNewPassword(EdPassword->text(), EdPassword1->text());
    if (step == shift::LoginService::Step::StayOnPassword) {
      EdPassword->clear();
      EdPassword1->clear();
    }
    applyStep(step);
    return false;
  });
  // Enter does nothing in the menu fields; items run from eventFilter.
  form_->field(EdChoice, kChoiceHint, [] { return false; });
  form_->field(EdChoice1, kChoice1Hint, [] { return false; });

  // F5 works only in the number field and releases the cashier whose number is typed.
  form_->key(
      Qt::Key_F5, [this] { login_->releaseCashier(EdNomer->text()); }, EdNomer);
  form_->key(Qt::Key_F10, [this] { close(); });
  form_->key(
      Qt::Key_F9, [this] { close(); }, EdChoice);
  form_->key(
      Qt::Key_F9, [this] { close(); }, EdChoice1);
  // F4 switches to the other menu. toMenu ignores a disabled menu, so before login this does
  // nothing.
  form_->key(
      Qt::Key_F4, [this] { toMenu(EdChoice1); }, EdChoice);
  form_->key(
      Qt::Key_F4, [this] { toMenu(EdChoice); }, EdChoice1);
  // F3 in either menu starts a password change, and its Step is applied like any login step.
  for (QLineEdit* menu : {EdChoice, EdChoice1})
    form_->key(
        Qt::Key_F3, [this] { applyStep(login_->changePassword()); }, menu);
  form_->key(Qt::CTRL | Qt::Key_C, [this] { login_->reinitRegister(); });
  form_->key(Qt::CTRL | Qt::Key_F8, [this] {
    if (!base::messages().askYesNo(QStringLiteral(" Производить дублировние информации "), false))
      return;
    duplicate();
  });
  form_->escape([] {});  // Esc does not close the main window
  // The exit label is visible only while one of the two menu fields has focus.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    LExit->setVisible(now == EdChoice || now == EdChoice1);
  });
}

void TFmCashier_Place::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // activated_ stops the first-show setup from running again when the window is shown anew.
  if (activated_) return;
  activated_ = true;
  // Enlarges the window to at least 900 by 600 but never shrinks it.
  resize(qMax(width(), 900), qMax(height(), 600));
  activateWindow();
  raise();
  form_->focus(EdNomer);
  // When the setting flag CHECK_INF is off, the cashier is told the register is not connected.
  if (!dm_.QSetting.flag("CHECK_INF"))
    base::messages().showMessage(
        QStringLiteral(" Работа в режиме отладки. Кассовый аппарат не подключен "));
}

// Maps each login Step to which fields are enabled, cleared and focused; Menu hands over to
// enterMenus and CloseWindow closes the workstation.
void TFmCashier_Place::applyStep(shift::LoginService::Step step) {
  using Step = shift::LoginService::Step;
  switch (step) {
    case Step::StayOnNomer:
      EdPassword->clear();
      EdPassword1->clear();
      EdPassword->setEnabled(false);
      EdPassword1->setEnabled(false);
      form_->focus(EdNomer);
      break;
    // The confirmation field keeps whatever state it already had.
    case Step::AskPassword:
      EdPassword->setEnabled(true);
      EdPassword->clear();
      form_->focus(EdPassword);
      break;
    case Step::StayOnPassword:
      // A wrong password is typed again from the start, not after its dots.
      EdPassword->clear();
      EdPassword1->clear();
      EdPassword->setEnabled(true);
      EdPassword1->setEnabled(false);
      EdChoice->setEnabled(false);
      EdChoice1->setEnabled(false);
      form_->focus(EdPassword);
      break;
    case Step::ConfirmNew:
      EdPassword1->setEnabled(true);
      EdPassword1->clear();
      form_->focus(EdPassword1);
      break;
    case Step::Menu:
      enterMenus();
      break;
    case Step::CloseWindow:
      close();
      break;
  }
}

// Clears both password fields and enables both menus. The status area is refreshed so it shows the
// cashier who just logged in.
void TFmCashier_Place::enterMenus() {
  EdPassword->clear();
  EdPassword1->clear();
  EdPassword1->setEnabled(false);
  EdChoice->setEnabled(true);
  EdChoice1->setEnabled(true);
  status_->refresh();
  // The cashier's name is the application's title; the window keeps its own caption.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Кассир ") + dm_.CashierName.trimmed());
  form_->focus(EdChoice);
}

void TFmCashier_Place::toMenu(QLineEdit* menu) {
  if (menu->isEnabled()) form_->focus(menu);
}

// Only digits 1 to 9 are handled, only on key release and never on auto-repeat. Releasing 7 in
// EdChoice gives item 7 - 0 = 7 and runs firstMenu(7). Returning true consumes the event; other
// keys pass on unchanged.
bool TFmCashier_Place::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == EdChoice || watched == EdChoice1) && event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() >= Qt::Key_1 && k->key() <= Qt::Key_9 && !k->isAutoRepeat()) {
      auto* menu = static_cast<QLineEdit*>(watched);
      menu->clear();
      const int item = k->key() - Qt::Key_0;
      if (menu == EdChoice)
        firstMenu(item);
      else
        secondMenu(item);
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// False when the login service's wait for the register key does not succeed; the caller then
// returns without opening anything.
bool TFmCashier_Place::keyCheck() {
  return login_->waitForKey(1, QStringLiteral(" Установите ключ в положение Р"));
}

// Items 1, 2 and 9 pass RemoteStation and end the link afterwards, even when their hook is unset.
// Items 3, 7 and 8 are refused while linked. Item 4 connects only when no link is open, and item 5
// does nothing.
void TFmCashier_Place::firstMenu(int item) {
  switch (item) {
    case 1:
      if (!keyCheck()) return;
      if (openSale) openSale(RemoteStation);
      endRemoteLink();
      break;
    case 2:
      if (!keyCheck()) return;
      if (openReturn) openReturn(RemoteStation);
      endRemoteLink();
      break;
    case 3:
      if (refusedWhileLinked() || !keyCheck()) return;
      if (openFees) openFees();
      break;
    case 4:
      if (RemoteStation <= 0) connectRemoteStation();
      break;
    case 6:
      if (openTripInfo) openTripInfo();
      break;
    case 7:
      if (refusedWhileLinked()) return;
      if (openCashInOut) openCashInOut();
      break;
    case 8:
      if (refusedWhileLinked() || !keyCheck()) return;
      if (openStationServices) openStationServices();
      break;
    case 9:
      if (openBaggage) openBaggage(RemoteStation);
      endRemoteLink();
      break;
    default:  // 5: nothing
      break;
  }
}

// The trip information, item 6, is the only item allowed while linked.
void TFmCashier_Place::secondMenu(int item) {
  // Every item but the trip information works the register, whose period and money belong to
  // this station's database.
  if (item != 6 && refusedWhileLinked()) return;
  switch (item) {
    case 1:
      service_->zeroReceipt();
      break;
    case 2:
      service_->reportByDates();
      break;
    case 3:
      service_->reportByNumbers();
      break;
    case 4:
      service_->cashInRegister();
      break;
    case 5:
      // Only the DoneCloseWorkstation result leads to duplication and closing; any other result
      // leaves the menu open.
      if (service_->ZReportRun() == shift::ServiceMenu::ZResult::DoneCloseWorkstation) {
        // The day is closed: its rows go to the report database, then the program ends.
        duplicate();
        close();
      }
      break;
    case 6:
      if (openTripInfo) openTripInfo();
      break;
    case 7:
      service_->xReport();
      break;
    case 8: {
      // copyAllowed is checked before the dialog, so a refused copy never asks for a number.
      if (!service_->copyAllowed()) break;
      bool last = false;
      QString number;
      if (askCopyReceipt && askCopyReceipt(last, number)) service_->copyReceipt(last, number);
      break;
    }
    case 9:
      // Deciding what became of a receipt in doubt is the accountant's work: it can remove a
      // ticket or record a refund, so a cashier's KASSA right alone does not open it.
      if (!desk::requireRight(dm_, desk::Right::Buh,
                              QStringLiteral("сверка с журналом кассового аппарата")))
        break;
      if (openReconcile) openReconcile();
      break;
    default:
      break;
  }
}

// Refuses when either RemoteStation is set or the data module reports a link. For example, with
// RemoteStation 0 but LinkedToRemote true, the item is still refused.
bool TFmCashier_Place::refusedWhileLinked() {
  if (RemoteStation == 0 && !dm_.LinkedToRemote()) return false;
  base::messages().showMessage(kLinkedRefusal);
  return true;
}

// RemoteStation is cleared before unlinking, so the window counts as home even if unlinking
// throws. A db::Error is shown to the cashier and not propagated.
void TFmCashier_Place::endRemoteLink() {
  RemoteStation = 0;
  try {
    dm_.UnlinkRemoteStation();
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

// Declining the question, choosing nothing (code 0) or choosing this station's own ReportCode
// leaves RemoteStation unchanged.
void TFmCashier_Place::connectRemoteStation() {
  auto& msg = base::messages();
  if (!msg.askYesNo(QStringLiteral("Подключиться к удаленной станции "), false)) return;
  const RemoteChoice c = chooseRemoteStation ? chooseRemoteStation() : RemoteChoice{};
  if (c.code == 0) return;
  if (c.code == dm_.ReportCode) {
    msg.showMessage(QStringLiteral(" Указанная Вами автостанция является текущей "));
    return;
  }
  // A failure is shown by the data module and leaves the desk on its home database.
  RemoteStation = dm_.LinkRemoteStation(c.location) ? c.code : 0;
}

// Nothing is journalled on success or while the notice reports the duplication still running.
void TFmCashier_Place::duplicate() {
  const backoffice::DuplicationResult r = duplication_->run(dm_);
  if (r.ok || duplication_->running()) return;
  // The journal keeps what the daily log says, where the back office looks for trouble.
  money::JournalEntry entry;
  // The message gets a prefix and is cut to 100 characters.
  entry.inf = (QStringLiteral("Дублирование: ") + r.message.trimmed()).left(100);
  money::journalRetried(dm_.HomeBase(), dm_.CurCashier, dm_.CurCheckOut, entry);
}

// closing_ makes closeSequence run only once, even if close is requested again. The event then
// goes on to QMainWindow.
void TFmCashier_Place::closeEvent(QCloseEvent* e) {
  if (!closing_) {
    closing_ = true;
    login_->closeSequence();
  }
  QMainWindow::closeEvent(e);
}

// Combo index 0 means the receipt whose number is typed; index 1 means the last receipt.
TFmCopyReceipt::TFmCopyReceipt(QWidget* parent)
    : ui::FormDialog(QStringLiteral("Копия чека"), parent) {
  CbInf = new QComboBox(this);
  CbInf->addItems({QStringLiteral("Указанный чек"), QStringLiteral("Последний чек")});
  EdCheck = new QLineEdit(this);
  ui::setDigitField(EdCheck);
  bOk = new QPushButton(QStringLiteral("Печатать"), this);
  bCancel = new QPushButton(QStringLiteral("Отказаться"), this);
  for (QWidget* w : std::initializer_list<QWidget*>{CbInf, EdCheck, bOk, bCancel})
    body()->addWidget(w);
  form()
      .field(CbInf, QStringLiteral("Какой чек печатать"))
      .field(EdCheck, QStringLiteral("Уажите номер чека и нажмите Enter Esc - Отказаться"),
             [this] {
               bOk->click();
               return false;
             })
      .field(bOk, QStringLiteral("Напечатать копию чека"))
      .field(bCancel, QStringLiteral("Отказаться от печати  копии чека"));
  // Choosing the last receipt clears and disables the number field and moves focus to Print.
  // Choosing a typed receipt enables the field again and focuses it.
  connect(CbInf, &QComboBox::currentIndexChanged, this, [this](int i) {
    const bool last = i == 1;
    if (last) EdCheck->clear();
    EdCheck->setEnabled(!last);
    form().focus(last ? static_cast<QWidget*>(bOk) : EdCheck);
  });
  connect(bOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Index 1 of CbInf is the last-receipt option.
bool TFmCopyReceipt::lastReceipt() const {
  return CbInf->currentIndex() == 1;
}
QString TFmCopyReceipt::number() const {
  return EdCheck->text();
}

}  // namespace app
