/*
 * Window for taking fees for station services and for reviewing them afterwards. The top group
 * builds a FeeEntry from the chosen service, the amount, the pay kind, the payer and the
 * information, and hands it to Fees. The report group lists the services that have fees in the
 * Dt1–Dt2 range, with that service's fees beside them. Both parts share service_: a service chosen
 * for the report also becomes the one paid for, and reset() clears it for both. Every database
 * call runs through guarded(), so a db::Error becomes a message instead of leaving the window.
 */
#include "payments/ui/fm_dues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/named_rows.h"
#include "export/report.h"
#include "money/operation.h"
#include "ui/filters.h"
#include "ui/name_chooser.h"

namespace payments {

namespace {

const QString kCash = QStringLiteral("Наличные");
const QString kBank = QStringLiteral("Банк");

QLineEdit* edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

// The header declares dm_, reg_ and fees_ in that order, so reg_ already exists when fees_ is
// built on it. The constructor then needs this order: widgets first, then the key and field
// bindings that use them, then the two lists filled, then the focus set.
TFmDues::TFmDues(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Квитанции разных сборов"), parent),
      dm_(dm),
      reg_(dm.Fp),
      fees_(money::deskOf(dm, reg_), feeLimitsOf(dm)) {
  setObjectName(QStringLiteral("TFmDues"));
  // Default carrier chooser. The member is public, so it can be replaced. It returns the chooser
  // dialog's choice, or nothing if the dialog was left without one.
  chooseCarrier = [this](const QString& seed) -> std::optional<std::pair<int, QString>> {
    db::Database& db = dm_.DbStation;
    ui::NameChooser dlg(
        {QStringLiteral("Перевозчики"), QStringLiteral("DBGName"),
         QStringLiteral("Поиск Enter-Список F5-По фрагменту"),
         QStringLiteral("Enter-Выбор F8-Поиск Esc-Отказ"), true},
        [&db](const QString& text, bool fragment) {
          // Searches the carrier directory by the typed text, either as a fragment or from the
          // start, depending on the flag the dialog passes.
          return desk::RowsNamed(db, desk::NamedDirectory::Carrier, text, fragment);
        },
        seed, this);
    dlg.exec();
    return dlg.chosen;
  };
  buildUi();
  declareFields();
  reloadServices(false);
  selectFeeServices(true);
  reset();
}

void TFmDues::buildUi() {
  // The group's title is the cashier's number.
  GbPay = new QGroupBox(dm_.CashierNomer, this);
  GbPay->setObjectName(QStringLiteral("GbPay"));
  auto* pay = new QGridLayout(GbPay);
  int row = 0;
  EdFName = edit(QStringLiteral("EdFName"), GbPay);
  pay->addWidget(new QLabel(QStringLiteral("Услуга"), GbPay), row, 0);
  pay->addWidget(EdFName, row++, 1, 1, 3);
  servicesModel_ = new ui::RowsModelOf<FeeService>(
      {QStringLiteral("Наименование")}, [](const FeeService& s) { return QStringList{s.name}; },
      this);
  DBGService = ui::listView(servicesModel_, QStringLiteral("DBGService"), GbPay);
  pay->addWidget(DBGService, row++, 0, 1, 4);
  ChLimit = new QCheckBox(QStringLiteral("Проверка лимимта"), GbPay);
  ChLimit->setObjectName(QStringLiteral("ChLimit"));
  ChLimit->setChecked(true);
  ChLimit->setFocusPolicy(Qt::NoFocus);
  pay->addWidget(ChLimit, row++, 0, 1, 2);
  LService = new QLabel(GbPay);
  LService->setObjectName(QStringLiteral("LService"));
  pay->addWidget(LService, row++, 1, 1, 3);
  EdSumma = edit(QStringLiteral("EdSumma"), GbPay);
  ui::setAmountField(EdSumma);
  pay->addWidget(new QLabel(QStringLiteral("Сумма"), GbPay), row, 0);
  pay->addWidget(EdSumma, row, 1);
  cbInfPay = new QComboBox(GbPay);
  cbInfPay->setObjectName(QStringLiteral("cbInfPay"));
  cbInfPay->addItems({kCash, kBank});
  cbInfPay->setFocusPolicy(Qt::NoFocus);
  pay->addWidget(cbInfPay, row, 2);
  BtBank = button(QStringLiteral("F2"), QStringLiteral("BtBank"), GbPay);
  pay->addWidget(BtBank, row++, 3);
  EdTerm = edit(QStringLiteral("EdTerm"), GbPay);
  ui::setDigitField(EdTerm);
  pay->addWidget(new QLabel(QStringLiteral("Чек терминала"), GbPay), row, 0);
  pay->addWidget(EdTerm, row++, 1);
  EdFIO = edit(QStringLiteral("EdFIO"), GbPay);
  pay->addWidget(new QLabel(QStringLiteral("ФИО"), GbPay), row, 0);
  pay->addWidget(EdFIO, row++, 1, 1, 3);
  EdInf = edit(QStringLiteral("EdInf"), GbPay);
  pay->addWidget(new QLabel(QStringLiteral("Информация"), GbPay), row, 0);
  pay->addWidget(EdInf, row++, 1, 1, 3);
  BtYes = new QPushButton(QStringLiteral("К ОПЛАТЕ"), GbPay);
  BtYes->setObjectName(QStringLiteral("BtYes"));
  pay->addWidget(BtYes, row++, 1);
  // Without a card terminal nothing but cash is taken.
  for (QWidget* w : {static_cast<QWidget*>(cbInfPay), static_cast<QWidget*>(BtBank),
                     static_cast<QWidget*>(EdTerm)})
    w->setVisible(dm_.HasTerminal);
  body()->addWidget(GbPay);

  auto* report = new QGroupBox(this);
  auto* rv = new QVBoxLayout(report);
  auto* head = new QHBoxLayout;
  LReport = new QLabel(QStringLiteral("Отчет"), report);
  LReport->setObjectName(QStringLiteral("LReport"));
  BtForget = button(QStringLiteral("x"), QStringLiteral("BtForget"), report);
  Dt1 = new QDateEdit(QDate::currentDate(), report);
  Dt1->setObjectName(QStringLiteral("Dt1"));
  Dt2 = new QDateEdit(QDate::currentDate(), report);
  Dt2->setObjectName(QStringLiteral("Dt2"));
  BtSelect = button(QStringLiteral("Отбор информации"), QStringLiteral("BtSelect"), report);
  BtUnmark = button(QStringLiteral("Снять все отметки"), QStringLiteral("BtUnmark"), report);
  BtShowMarked = button(QStringLiteral("Просмотр списка выделенных кодов услуг"),
                        QStringLiteral("BtShowMarked"), report);
  BtPrint = button(QStringLiteral("Печать"), QStringLiteral("BtPrint"), report);
  cbPrint = new QComboBox(report);
  cbPrint->setObjectName(QStringLiteral("cbPrint"));
  cbPrint->addItems({QStringLiteral("Все"), QStringLiteral("Выделенные")});
  cbPrint->setFocusPolicy(Qt::NoFocus);
  // Two rows, so the window fits a 1024-pixel screen: the period, then what is done with it.
  for (QWidget* w :
       {static_cast<QWidget*>(LReport), static_cast<QWidget*>(BtForget), static_cast<QWidget*>(Dt1),
        static_cast<QWidget*>(Dt2), static_cast<QWidget*>(BtSelect)})
    head->addWidget(w);
  head->addStretch();
  rv->addLayout(head);
  auto* actions = new QHBoxLayout;
  for (QWidget* w : {static_cast<QWidget*>(BtUnmark), static_cast<QWidget*>(BtShowMarked),
                     static_cast<QWidget*>(BtPrint), static_cast<QWidget*>(cbPrint)})
    actions->addWidget(w);
  actions->addStretch();
  rv->addLayout(actions);
  auto* lists = new QHBoxLayout;
  // The row text reads marked_ each time, so a marked service shows with a "* " prefix once the
  // rows are set again (see toggleMark).
  reportModel_ = new ui::RowsModelOf<FeeService>(
      {QStringLiteral("Наименование")},
      [this](const FeeService& s) {
        return QStringList{marked_.contains(s.service) ? QStringLiteral("* ") + s.name : s.name};
      },
      this);
  DBGOtch_Service = ui::listView(reportModel_, QStringLiteral("DBGOtch_Service"), report);
  feesModel_ = new ui::RowsModelOf<FeeRow>(
      {QStringLiteral("Дата"), QStringLiteral("Фамилия"), QStringLiteral("Информация"),
       QStringLiteral("Сумма"), QStringLiteral("Чек")},
      [](const FeeRow& f) {
        return QStringList{f.curDat.toString(QStringLiteral("dd.MM.yyyy")), f.fio, f.inf,
                           base::kopecksText(f.amount), QString::number(f.checkInf)};
      },
      this);
  DBGDues = ui::listView(feesModel_, QStringLiteral("DBGDues"), report);
  lists->addWidget(DBGOtch_Service, 1);
  lists->addWidget(DBGDues, 3);
  rv->addLayout(lists);
  body()->addWidget(report, 1);

  connect(BtBank, &QPushButton::clicked, this, [this] { switchPayKind(); });
  connect(BtForget, &QPushButton::clicked, this, [this] { forgetReportService(); });
  connect(BtSelect, &QPushButton::clicked, this, [this] { selectFeeServices(true); });
  // Clears the marks and then lists every service of the range again.
  connect(BtUnmark, &QPushButton::clicked, this, [this] {
    marked_.clear();
    selectFeeServices(true);
  });
  connect(BtShowMarked, &QPushButton::clicked, this, [this] {
    // With an empty report nothing is shown. Otherwise the marked service codes are shown joined
    // by commas, e.g. marks 3 and 7 give "3,7".
    if (reportModel_->rows().empty()) return;
    QStringList keys;
    for (int m : marked_) keys << QString::number(m);
    base::messages().showMessage(keys.join(','));
  });
  connect(BtPrint, &QPushButton::clicked, this, [this] { print(); });
  // Each edit reruns the search from the start of the name; F5 reruns it as a fragment.
  connect(EdFName, &QLineEdit::textEdited, this, [this] { reloadServices(false); });
  resize(900, 700);
}

void TFmDues::declareFields() {
  ui::FormBase& f = form();
  f.field(EdFName,
          QStringLiteral("Наименование услуги F5-По фрагменту Enter-Список F6-Отчет F10-Выход"),
          [this] {
            // Enter with an empty services list keeps the focus in the name field.
            if (servicesModel_->rows().empty()) return false;
            form().focus(DBGService);
            return false;
          })
      .field(DBGService, QStringLiteral("Enter-Выбор F6-Для отчета F9-Сброс"),
             [this] {
               chooseService(false);
               return false;
             })
      .field(EdSumma, QStringLiteral("Сумма (минус - возврат) F9-Сброс"),
             [this] {
               if (!amountConfirmed()) return false;
               // Only with a terminal present and "Банк" chosen is the terminal receipt number
               // asked for; otherwise the cursor goes straight to the payer.
               form().focus(cbInfPay->currentText() == kBank && dm_.HasTerminal ? EdTerm : EdFIO);
               return false;
             })
      .field(EdTerm, QStringLiteral("Номер чека терминала F9-Сброс"),
             [this] {
               form().focus(EdFIO);
               return false;
             })
      .field(EdFIO, QStringLiteral("ФИО плательщика F5-Перевозчик Esc-Очистить F9-Сброс"),
             [this] {
               // An empty or blank payer stops the flow here, so BtYes is shown only once both the
               // payer and the information are filled in.
               if (EdFIO->text().trimmed().isEmpty()) {
                 base::messages().showMessage(QStringLiteral(" Не указана ФИО "));
                 return false;
               }
               form().focus(EdInf);
               return false;
             })
      .field(EdInf, QStringLiteral("Информация об услуге F9-Сброс"),
             [this] {
               if (EdInf->text().trimmed().isEmpty()) {
                 base::messages().showMessage(QStringLiteral("Не указана информация "));
                 return false;
               }
               BtYes->show();
               form().focus(BtYes);
               return false;
             })
      .field(BtYes, QStringLiteral("Enter-Оплата Esc-Отказ F9-Сброс"), [this] { confirm(); })
      .field(Dt1, QStringLiteral("Дата начала отчета F9-Назад"))
      .field(Dt2, QStringLiteral("Дата окончания отчета Enter-Отбор F9-Назад"),
             [this] {
               // Enter on the end date reloads the report over all services of the range and moves
               // to its list.
               selectFeeServices(true);
               form().focus(DBGOtch_Service);
               return false;
             })
      .field(DBGOtch_Service, QStringLiteral("Пробел-Отметить услугу"))
      .field(DBGDues, QStringLiteral("Del-Удалить сбор без чека"));

  f.key(Qt::Key_F10, [this] { close(); });
  // F2 switches the payment kind wherever the focus is.
  f.key(Qt::Key_F2, [this] { switchPayKind(); });
  // F9 clears the whole payment form. In the two date fields a later binding only returns to the
  // service name and leaves the entries as they are.
  f.key(Qt::Key_F9, [this] { reset(); });
  f.key(
      Qt::Key_F9, [this] { form().focus(EdFName); }, Dt1);
  f.key(
      Qt::Key_F9, [this] { form().focus(EdFName); }, Dt2);
  f.key(
      Qt::Key_F5, [this] { reloadServices(true); }, EdFName);
  f.key(
      Qt::Key_F6,
      [this] {
        // Drops the report's service, so the report again covers every service, and then goes to
        // the start date.
        forgetReportService();
        form().focus(Dt1);
      },
      EdFName);
  f.key(
      Qt::Key_F6, [this] { chooseService(true); }, DBGService);
  // F2 is the payment kind's everywhere: the fee under the report's cursor moves to the
  // service under this list's cursor with F4.
  f.key(
      Qt::Key_F4, [this] { moveFeeToService(); }, DBGService);
  f.key(
      Qt::Key_F5, [this] { pickCarrier(); }, EdFIO);
  f.escape([this] { forgetCarrier(); }, EdFIO);
  f.escape([this] { reset(); }, BtYes);
  f.key(
      Qt::Key_Space, [this] { toggleMark(); }, DBGOtch_Service);
  f.key(
      Qt::Key_Delete, [this] { deleteFee(); }, DBGDues);

  // Moving through the report's services reloads the fees list on the right for the service under
  // the cursor.
  connect(DBGOtch_Service->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { loadServiceFees(); });
}

// Runs f and returns false only when it throws db::Error, whose text is shown. Other exceptions
// are not caught here.
template <class F>
bool TFmDues::guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return false;
  }
}

void TFmDues::reloadServices(bool fragment) {
  // If the query fails, the list keeps its previous rows; the first row is selected either way.
  guarded([&] { servicesModel_->setRows(fees_.services(EdFName->text(), fragment)); });
  ui::selectFirstRow(DBGService);
}

void TFmDues::chooseService(bool forReport) {
  const FeeService* s = servicesModel_->row(ui::currentRow(DBGService));
  if (!s) return;
  // Takes a copy, so the choice survives a later reload of the list. The same service_ feeds both
  // the payment entry and the report filter.
  service_ = *s;
  if (forReport) {
    LReport->setText(QStringLiteral("Отчет по ") + s->name.trimmed());
    BtForget->show();
    form().focus(Dt1);
    return;
  }
  LService->setText(s->name);
  LService->show();
  form().focus(EdSumma);
}

void TFmDues::forgetReportService() {
  // Clears service_ for payment as well as report, which is why reset() goes through here.
  service_ = {};
  LReport->setText(QStringLiteral("Отчет"));
  BtForget->hide();
}

FeeEntry TFmDues::entry() const {
  FeeEntry e;
  e.service = service_;
  e.carrier = carrier_;
  e.fio = EdFIO->text();
  e.inf = EdInf->text();
  // Text that cannot be read as an amount leaves e.amount at FeeEntry's default.
  if (const auto amount = ui::readAmount(EdSumma->text())) e.amount = base::moneyKopecks(*amount);
  e.kind =
      dm_.HasTerminal && cbInfPay->currentText() == kBank ? FeePayKind::Bank : FeePayKind::Cash;
  // QString::toInt gives 0 for an empty or non-numeric text, so a missing terminal receipt goes as
  // 0.
  e.terminal = EdTerm->text().trimmed().toInt();
  return e;
}

bool TFmDues::amountConfirmed() {
  // Only checks that the text reads as an amount. A negative one passes, since a negative amount
  // is a refund.
  if (ui::readAmount(EdSumma->text())) return true;
  base::messages().showMessage(QStringLiteral(" Не указана сумма "));
  return false;
}

void TFmDues::confirm() {
  // With the register in use, payment goes through Fees::pay, with the limit check if ChLimit is
  // ticked. Without it the fee is only recorded. In both cases the form is reset and the report
  // reloaded afterwards, whatever the outcome.
  if (dm_.RegisterInUse()) {
    const Fees::Payment p = fees_.pay(entry(), ChLimit->isChecked());
    if (!p.paid()) base::messages().showMessage(QStringLiteral(" Ошибка при оплате "));
  } else {
    guarded([&] { fees_.recordWithoutRegister(entry()); });
  }
  reset();
  selectFeeServices(true);
}

void TFmDues::reset() {
  // forgetCarrier also empties EdFIO and restores its colour, so the payer is clear before the
  // fields loop.
  forgetReportService();
  LService->hide();
  forgetCarrier();
  for (QLineEdit* e : {EdTerm, EdFName, EdSumma, EdFIO, EdInf}) e->clear();
  BtYes->hide();
  form().focus(EdFName);
}

void TFmDues::pickCarrier() {
  if (!chooseCarrier) return;
  const auto chosen = chooseCarrier(EdFIO->text().trimmed());
  // A missing choice, or a carrier id of 0 or less, leaves the payer as typed.
  if (!chosen || chosen->first <= 0) return;
  carrier_ = chosen->first;
  EdFIO->setText(chosen->second);
  QPalette p = EdFIO->palette();
  // Red text marks the payer as a chosen carrier rather than a typed name; forgetCarrier restores
  // the window's text colour.
  p.setColor(QPalette::Text, Qt::red);
  EdFIO->setPalette(p);
}

void TFmDues::forgetCarrier() {
  carrier_ = 0;
  EdFIO->clear();
  QPalette p = EdFIO->palette();
  p.setColor(QPalette::Text, palette().color(QPalette::Text));
  EdFIO->setPalette(p);
}

void TFmDues::switchPayKind() {
  if (!dm_.HasTerminal) return;
  // Toggles between the two items, from 0 to 1 and from 1 to 0. It relies on cbInfPay holding
  // exactly the cash and bank entries.
  cbInfPay->setCurrentIndex(1 - cbInfPay->currentIndex());
}

void TFmDues::selectFeeServices(bool all) {
  // all passes no marks filter. Otherwise it passes a copy of marked_, so only marked services are
  // listed. service_.service goes along, so a service chosen for the report narrows the list to
  // it.
  const std::optional<QList<int>> marked = all ? std::nullopt : std::optional(marked_);
  guarded([&] {
    reportModel_->setRows(fees_.reportServices(Dt1->date(), Dt2->date(), service_.service, marked));
  });
  ui::selectFirstRow(DBGOtch_Service);
  // Called directly, because putting the cursor on the first row may not change the current row
  // and so may not fire currentRowChanged.
  loadServiceFees();
}

void TFmDues::loadServiceFees() {
  const FeeService* s = reportModel_->row(ui::currentRow(DBGOtch_Service));
  // An empty report leaves an empty fees list rather than the previous service's fees.
  if (!s) {
    feesModel_->clear();
    return;
  }
  const int service = s->service;
  guarded([&] { feesModel_->setRows(fees_.fees(Dt1->date(), Dt2->date(), service)); });
  ui::selectFirstRow(DBGDues);
}

void TFmDues::toggleMark() {
  const FeeService* s = reportModel_->row(ui::currentRow(DBGOtch_Service));
  if (!s) return;
  const int row = ui::currentRow(DBGOtch_Service);
  // removeOne returns true when the code was marked and has been removed; otherwise the code is
  // added, so each Space press toggles the mark.
  if (!marked_.removeOne(s->service)) marked_ << s->service;
  // Setting the same rows again leaves the cursor elsewhere, so the saved row is selected again
  // afterwards.
  reportModel_->setRows(reportModel_->rows());  // redraws the marks
  DBGOtch_Service->selectRow(row);
}

void TFmDues::deleteFee() {
  const FeeRow* f = feesModel_->row(ui::currentRow(DBGDues));
  if (!f) return;
  // A fee that may have had a receipt printed is never deleted from here.
  if (f->mayHavePrinted()) {
    base::messages().showMessage(QStringLiteral(" Сбор с номером чека удалять нельзя "));
    return;
  }
  // The id is read before the question dialog, so the delete does not use the row pointer after
  // the dialog closes.
  const int dues = f->dues;
  if (!base::messages().askYesNo(QStringLiteral(" Удалить сбор? "), false)) return;
  guarded([&] { fees_.remove(dues); });
  loadServiceFees();
}

void TFmDues::moveFeeToService() {
  const FeeRow* fee = feesModel_->row(ui::currentRow(DBGDues));
  const FeeService* s = servicesModel_->row(ui::currentRow(DBGService));
  if (!fee || !s) return;
  if (!base::messages().askYesNo(QStringLiteral(" Будет изменен код услуги "), false)) return;
  // The fee keeps its payer, information and amount; only the service comes from the services
  // list's cursor. The report is then rebuilt, since the fee may now belong to a different
  // service.
  FeeEntry e;
  e.service = *s;
  e.fio = fee->fio;
  e.inf = fee->inf;
  e.amount = fee->amount;
  const int dues = fee->dues;
  guarded([&] { fees_.correct(dues, e); });
  selectFeeServices(true);
}

void TFmDues::print() {
  // "Все" (index 0) prints every service of the range, "Выделенные" only the marked ones.
  // Reloading first makes the printed services match the list on screen.
  selectFeeServices(cbPrint->currentIndex() == 0);
  const QString from = Dt1->date().toString(QStringLiteral("dd.MM.yyyy"));
  const QString to = Dt2->date().toString(QStringLiteral("dd.MM.yyyy"));
  exporting::Report r(QStringLiteral("КВИТАНЦИИ РАЗНЫХ СБОРОВ С %1 ПО %2").arg(from, to));
  r.setColumns({QStringLiteral("Дата"), QStringLiteral("Сумма"), QStringLiteral("ФИО"),
                QStringLiteral("Текст услуги "), QStringLiteral("Чек")});
  const bool ok = guarded([&] {
    for (const FeeService& s : reportModel_->rows()) {
      // Each service opens with a row holding only its name, followed by its fees queried again
      // for the same dates.
      r.addRow({s.name, {}, {}, {}, {}});
      for (const FeeRow& f : fees_.fees(Dt1->date(), Dt2->date(), s.service))
        r.addRow({f.curDat.toString(QStringLiteral("dd.MM.yyyy")), base::kopecksText(f.amount),
                  f.fio, f.inf, QString::number(f.checkInf)});
    }
  });
  // The report is shown only if every query succeeded.
  if (ok) exporting::showReport(r, this);
}

}  // namespace payments
