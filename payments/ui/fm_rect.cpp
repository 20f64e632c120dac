/*
 * Builds the station services receipt window. It has an entry grid whose field order and keys are
 * declared to the form, a hidden manual-check group, and a receipt list filtered by check, desk
 * and dates over a rows model. The entry text is gathered into a ServiceEntry by entry() and
 * handed to StationServices, which pays through the register when one is in use and records a
 * manual receipt otherwise; either way the list is then reloaded and the entry reset. Directory
 * keys from the choose callback are kept in route_, carrier_ and modelKey_ beside the visible
 * names, and reset() zeroes them together with the fields.
 */
#include "payments/ui/fm_rect.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/named_rows.h"
#include "export/gridexport.h"
#include "money/operation.h"
#include "ui/filters.h"
#include "ui/name_chooser.h"

namespace payments {

namespace {

// Maps the window's directory enum to the desk directory that the name lookup queries; the final
// return only covers values outside the enum.
desk::NamedDirectory directoryOf(TFmRect::Directory d) {
  switch (d) {
    case TFmRect::Directory::Route:
      return desk::NamedDirectory::Route;
    case TFmRect::Directory::Carrier:
      return desk::NamedDirectory::Carrier;
    case TFmRect::Directory::Model:
      return desk::NamedDirectory::BusModel;
  }
  return desk::NamedDirectory::Route;
}

// Title of the chooser dialog for each directory; a value outside the enum gets an empty title.
QString captionOf(TFmRect::Directory d) {
  switch (d) {
    case TFmRect::Directory::Route:
      return QStringLiteral("Маршруты");
    case TFmRect::Directory::Carrier:
      return QStringLiteral("Перевозчики");
    case TFmRect::Directory::Model:
      return QStringLiteral("Марки автомобилей");
  }
  return {};
}

// Plain line edit with its object name set; callers apply the digit or amount filters themselves
// where a field needs them.
QLineEdit* edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

}  // namespace

// services_ is built from reg_, which the header declares before it, so the register exists when
// the services take it.
TFmRect::TFmRect(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Квитанции"), parent),
      dm_(dm),
      reg_(dm.Fp),
      services_(money::deskOf(dm, reg_)) {
  setObjectName(QStringLiteral("TFmRect"));
  // The default chooser opens a modal name dialog whose rows come from desk::RowsNamed over the
  // station database, filtered by the typed text or fragment, and starts from seed. It returns
  // whatever the dialog left in chosen, so a cancelled dialog yields nothing and pick or
  // correctRow change nothing.
  choose = [this](Directory d, const QString& seed) -> std::optional<std::pair<int, QString>> {
    const desk::NamedDirectory directory = directoryOf(d);
    db::Database& db = dm_.DbStation;
    ui::NameChooser dlg(
        {captionOf(d), QStringLiteral("DBGName"),
         QStringLiteral("Поиск Enter-Список F5-По фрагменту"),
         QStringLiteral("Enter-Выбор F8-Поиск Esc-Отказ"), true},
        [&db, directory](const QString& text, bool fragment) {
          return desk::RowsNamed(db, directory, text, fragment);
        },
        seed, this);
    dlg.exec();
    return dlg.chosen;
  };
  // Order matters here: declareFields hands the widgets made by buildUi to the form, reload needs
  // the model and the date filters, and reset hides the confirmation row and check group and
  // focuses the time.
  buildUi();
  declareFields();
  reload();
  reset();
}

void TFmRect::buildUi() {
  auto* grid = new QGridLayout;
  int row = 0;
  // add puts the caption in column 0 and the widget in column 1 of the current row, then advances
  // row, so the order of these calls is the on-screen order.
  auto add = [&](const QString& caption, QWidget* w) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(w, row++, 1);
  };
  DtRect = new QTimeEdit(QTime::currentTime(), this);
  DtRect->setObjectName(QStringLiteral("DtRect"));
  DtRect->setDisplayFormat(QStringLiteral("hh:mm"));
  add(QStringLiteral("ВРЕМЯ ОТПРАВЛЕНИЯ"), DtRect);
  add(QStringLiteral("МАРШРУТ"), EdNRoute = edit(QStringLiteral("EdNRoute"), this));
  EdNomer = edit(QStringLiteral("EdNomer"), this);
  ui::setDigitField(EdNomer, true);
  add(QStringLiteral("К-ВО ПАС"), EdNomer);
  // The hint goes in column 2 of the passenger row, which is row - 1 because add has already
  // advanced.
  grid->addWidget(
      new QLabel(QStringLiteral("Если  стоимость одного билета , то к-во не указывать"), this),
      row - 1, 2);
  add(QStringLiteral("ПЕРЕВОЗЧИК"), EdNCarrier = edit(QStringLiteral("EdNCarrier"), this));
  add(QStringLiteral("МАРКА АВТОМОБИЛЯ"), EdNMark_Bus = edit(QStringLiteral("EdNMark_Bus"), this));
  add(QStringLiteral("ГОС НОМЕР"), EdGos_Nomer = edit(QStringLiteral("EdGos_Nomer"), this));
  add(QStringLiteral("ФИО ВОДИТЕЛЯ"), EdFIO = edit(QStringLiteral("EdFIO"), this));
  EdSumma = edit(QStringLiteral("EdSumma"), this);
  ui::setAmountField(EdSumma);
  add(QStringLiteral("СУММА"), EdSumma);
  CbBank = new QComboBox(this);
  CbBank->setObjectName(QStringLiteral("CbBank"));
  // Item 0 is cash and item 1 is bank; entry() and the F6 key both rely on this order.
  CbBank->addItems({QStringLiteral("НАЛИЧНЫЕ"), QStringLiteral("БАНК")});
  // The kind is kept out of the focus chain; it is switched with F6 instead.
  CbBank->setFocusPolicy(Qt::NoFocus);
  // Without a card terminal nothing but cash can be taken: the kind is cash and stays so.
  CbBank->setCurrentIndex(dm_.HasTerminal ? 1 : 0);
  CbBank->setEnabled(dm_.HasTerminal);
  grid->addWidget(CbBank, row++, 1);
  // The confirmation row stays hidden, because reset hides it, until Enter in the amount accepts a
  // readable sum.
  LConfirm = new QLabel(QStringLiteral("ПОДТВЕРДИТЬ ОПЛАТУ"), this);
  btYes = new QPushButton(QStringLiteral("ДА"), this);
  btYes->setObjectName(QStringLiteral("btYes"));
  btNo = new QPushButton(QStringLiteral("НЕТ"), this);
  btNo->setObjectName(QStringLiteral("btNo"));
  auto* confirm = new QHBoxLayout;
  confirm->addWidget(LConfirm);
  confirm->addWidget(btYes);
  confirm->addWidget(btNo);
  grid->addLayout(confirm, row++, 1);

  // Manual receipt data: the check number, its date, and a read-only field that shows the cashier
  // name of the period chosen with F2. reset hides the group; F7 from the amount shows it, and so
  // does a cashless-register payment that lacks a number.
  GbCheck = new QGroupBox(QStringLiteral("Чек"), this);
  GbCheck->setObjectName(QStringLiteral("GbCheck"));
  auto* check = new QHBoxLayout(GbCheck);
  EdCheck_Inf = edit(QStringLiteral("EdCheck_Inf"), GbCheck);
  ui::setDigitField(EdCheck_Inf);
  DtCur_Dat = new QDateEdit(QDate::currentDate(), GbCheck);
  DtCur_Dat->setObjectName(QStringLiteral("DtCur_Dat"));
  EdInfZ = edit(QStringLiteral("EdInfZ"), GbCheck);
  EdInfZ->setReadOnly(true);
  check->addWidget(EdCheck_Inf);
  check->addWidget(DtCur_Dat);
  check->addWidget(EdInfZ);
  grid->addWidget(GbCheck, row++, 1);
  body()->addLayout(grid);

  auto* list = new QGroupBox(QStringLiteral("Квитанции"), this);
  auto* lv = new QVBoxLayout(list);
  auto* filters = new QHBoxLayout;
  EdCheck = edit(QStringLiteral("EdCheck"), list);
  ui::setDigitField(EdCheck);
  EdCheckOut = edit(QStringLiteral("EdCheckOut"), list);
  ui::setDigitField(EdCheckOut);
  DtIn = new QDateEdit(QDate::currentDate(), list);
  DtIn->setObjectName(QStringLiteral("DtIn"));
  DtOut = new QDateEdit(QDate::currentDate(), list);
  DtOut->setObjectName(QStringLiteral("DtOut"));
  btSelect = new QPushButton(QStringLiteral("Отбор"), list);
  btSelect->setObjectName(QStringLiteral("btSelect"));
  btSelect->setFocusPolicy(Qt::NoFocus);
  for (QWidget* w :
       {static_cast<QWidget*>(EdCheck), static_cast<QWidget*>(EdCheckOut),
        static_cast<QWidget*>(DtIn), static_cast<QWidget*>(DtOut), static_cast<QWidget*>(btSelect)})
    filters->addWidget(w);
  lv->addLayout(filters);
  model_ = new ui::RowsModelOf<ServiceReceipt>(
      {QStringLiteral("Чек"), QStringLiteral("Касса"), QStringLiteral("Дата"),
       QStringLiteral("Время"), QStringLiteral("Маршрут"), QStringLiteral("Пас"),
       QStringLiteral("Перевозчик"), QStringLiteral("Марка автомобиля"),
       QStringLiteral("Гос номер"), QStringLiteral("ФИО Водителя"), QStringLiteral("Сумма")},
      [](const ServiceReceipt& r) {
        // Turns one receipt into the eleven column texts in header order; the amount is stored in
        // kopecks and formatted by base::kopecksText.
        const ServiceEntry& e = r.entry;
        return QStringList{QString::number(r.checkInf),
                           QString::number(r.checkout),
                           r.dat.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                           e.departure.toString(QStringLiteral("hh:mm")),
                           e.routeName,
                           e.passengers,
                           e.carrierName,
                           e.modelName,
                           e.gosNomer,
                           e.driver,
                           base::kopecksText(e.amount)};
      },
      this);
  DBGRect = ui::listView(model_, QStringLiteral("DBGRect"), list);
  lv->addWidget(DBGRect);
  body()->addWidget(list, 1);

  // Pressing the select button applies the filter fields to the list.
  connect(btSelect, &QPushButton::clicked, this, [this] { reload(); });
  resize(1000, 700);
}

// Declares the fields in entry order with their status hints and Enter handlers, then the keys.
// Keys given a widget as the last argument belong to that field; F10, F9, F6 and Ctrl+C are given
// none.
void TFmRect::declareFields() {
  ui::FormBase& f = form();
  f.field(DtRect, QStringLiteral("Время отправления F3-Список квитанций F9-Сброс F10-Выход"))
      .field(EdNRoute, QStringLiteral("Маршрут F2-Список маршрутов Esc-Очистить"))
      .field(EdNomer, QStringLiteral("Количество пассажиров"),
             [this] {
               // A blank passenger count becomes "0"; entry() applies the same rule, so a blank
               // count is sent as "0" either way.
               if (EdNomer->text().trimmed().isEmpty()) EdNomer->setText(QStringLiteral("0"));
             })
      .field(EdNCarrier, QStringLiteral("Перевозчик F2-Список перевозчиков Esc-Очистить"))
      .field(EdNMark_Bus, QStringLiteral("Марка автомобиля F2-Список марок"))
      .field(EdGos_Nomer, QStringLiteral("Гос номер"))
      .field(EdFIO, QStringLiteral("ФИО водителя"))
      .field(EdSumma, QStringLiteral("Сумма Enter-Оплата F6-Наличные/Банк F7-Ввод чека"),
             [this] {
               // An unreadable amount keeps focus on the amount with a message. Otherwise the
               // ДА/НЕТ row appears and focus moves to ДА. The handler returns false in both
               // cases, so focus is placed only by this code.
               if (!amountEntered()) return false;
               LConfirm->show();
               btYes->show();
               btNo->show();
               form().focus(btYes);
               return false;
             })
      .field(btYes, QStringLiteral("Enter-Оплатить"), [this] { pay(); })
      .field(btNo, QStringLiteral("Enter-Отказ"), [this] { reset(); })
      .field(EdCheck_Inf, QStringLiteral("Номер чека F8-Назад"),
             [this] { return !EdCheck_Inf->text().trimmed().isEmpty(); })
      .field(DtCur_Dat, QStringLiteral("Дата чека Enter-Записать F7-Период"),
             [this] { recordManual(); })
      .field(EdInfZ, QStringLiteral("Z-отчет F2-Выбор Enter-Записать"), [this] { recordManual(); })
      .field(EdCheck, QStringLiteral("Номер чека F9-Время"))
      .field(EdCheckOut, QStringLiteral("Номер кассы Enter-Отбор F3-Номер чека"),
             [this] {
               // Enter in the desk filter applies the filter and moves into the list.
               reload();
               form().focus(DBGRect);
             })
      .field(DtIn, QStringLiteral("С даты"))
      .field(DtOut, QStringLiteral("По дату"), [this] { reload(); })
      .field(DBGRect, QStringLiteral("Enter-В квитанцию F4-Перевозчик F5-Маршрут Ctrl+E-В Excel"),
             [this] { copyRow(); });

  f.key(Qt::Key_F10, [this] { reject(); });
  f.key(Qt::Key_F9, [this] { reset(); });
  f.key(
      Qt::Key_F3, [this] { form().focus(EdCheck); }, DtRect);
  f.key(
      Qt::Key_F3, [this] { form().focus(EdCheck); }, EdCheckOut);
  // F8 steps back one field from each entry editor; w is captured by value so each binding keeps
  // its own widget.
  for (QWidget* w : {static_cast<QWidget*>(EdNRoute), static_cast<QWidget*>(EdNomer),
                     static_cast<QWidget*>(EdNCarrier), static_cast<QWidget*>(EdNMark_Bus),
                     static_cast<QWidget*>(EdGos_Nomer), static_cast<QWidget*>(EdFIO),
                     static_cast<QWidget*>(EdSumma)})
    f.key(
        Qt::Key_F8, [this, w] { form().previous(w); }, w);
  // The route list is seeded with the station code and a dash, the same prefix the focus handler
  // below proposes.
  f.key(
      Qt::Key_F2, [this] { pick(Directory::Route, dm_.QSetting.NStation + '-'); }, EdNRoute);
  f.escape(
      [this] {
        // The key is cleared along with the name, so entry() cannot send the old route under an
        // empty name.
        EdNRoute->clear();
        route_ = 0;
      },
      EdNRoute);
  f.key(
      Qt::Key_F2, [this] { pick(Directory::Carrier, EdNCarrier->text()); }, EdNCarrier);
  f.escape(
      [this] {
        EdNCarrier->clear();
        carrier_ = 0;
      },
      EdNCarrier);
  f.key(
      Qt::Key_F2, [this] { pick(Directory::Model, EdNMark_Bus->text()); }, EdNMark_Bus);
  // F6 flips between index 0 and 1, but only at a desk with a terminal; elsewhere the kind stays
  // cash.
  f.key(Qt::Key_F6, [this] {
    if (dm_.HasTerminal) CbBank->setCurrentIndex(1 - CbBank->currentIndex());
  });
  // F7 in the amount opens the manual check group; F8 from the check number closes it and returns
  // to the amount.
  f.key(
      Qt::Key_F7,
      [this] {
        GbCheck->show();
        form().focus(EdCheck_Inf);
      },
      EdSumma);
  f.key(
      Qt::Key_F8,
      [this] {
        GbCheck->hide();
        form().focus(EdSumma);
      },
      EdCheck_Inf);
  f.key(
      Qt::Key_F8, [this] { form().focus(EdCheck_Inf); }, DtCur_Dat);
  f.key(
      Qt::Key_F7, [this] { form().focus(EdInfZ); }, DtCur_Dat);
  f.key(
      Qt::Key_F2,
      [this] {
        // choosePeriod may be unset, and then F2 does nothing. period_ takes whatever the chooser
        // returns, and the recordManual calls pass it on; a chosen period shows its cashier's
        // name.
        if (!choosePeriod) return;
        period_ = choosePeriod(DtCur_Dat->date());
        if (period_) {
          QString nomer, name;
          dm_.GetCashierInfo(period_->cashier, nomer, name);
          EdInfZ->setText(name);
        }
      },
      EdInfZ);
  f.key(
      Qt::Key_Right, [this] { form().focus(btNo); }, btYes);
  f.key(
      Qt::Key_Left, [this] { form().focus(btYes); }, btNo);
  f.key(
      Qt::Key_F4, [this] { correctRow(Directory::Carrier); }, DBGRect);
  f.key(
      Qt::Key_F5, [this] { correctRow(Directory::Route); }, DBGRect);
  f.key(
      Qt::CTRL | Qt::Key_E, [this] { exporting::GridToExcel(DBGRect); }, DBGRect);
  // Bound for the whole form, so it works from any field.
  f.key(Qt::CTRL | Qt::Key_C, [this] { dm_.Fp.ReinitRegisterAndReport(); });

  // Entering the route while none was chosen from the list proposes "<station>-".
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    // routePrefill_ is cleared once a route is picked or copied and set again by reset, so the
    // prefix is offered only for a fresh entry and only into an empty field. The cursor then goes
    // after the dash.
    if (now == EdNRoute && routePrefill_ && EdNRoute->text().isEmpty()) {
      EdNRoute->setText(dm_.QSetting.NStation + '-');
      EdNRoute->setCursorPosition(EdNRoute->text().size());
    }
  });
  // Any character typed into the carrier opens the carrier list with it.
  connect(EdNCarrier, &QLineEdit::textEdited, this, [this](const QString& text) {
    // This acts only while no carrier key is held; after a pick, carrier_ is non-zero and the name
    // can be edited freely. For example, typing "а" into the empty field clears it and opens the
    // list seeded "А". setText in pick does not emit textEdited, so it does not retrigger this
    // handler.
    if (carrier_ != 0 || text.isEmpty()) return;
    const QString seed = text.right(1).toUpper();
    // The field is cleared before the list opens, so a cancelled list leaves the field empty.
    EdNCarrier->clear();
    pick(Directory::Carrier, seed);
  });
  connect(EdNMark_Bus, &QLineEdit::textEdited, this, [this](const QString&) {
    // Once a model key is held, any typing is undone by restoring modelName_; only reset, which
    // zeroes modelKey_, frees the field.
    if (modelKey_ == 0) return;
    EdNMark_Bus->setText(modelName_);
    base::messages().showMessage(QStringLiteral(" Необходимо сначала удалить информацию "));
  });
}

// Runs f and turns a db::Error into a message, returning false. Other exceptions pass through. The
// callers here ignore the result.
template <class F>
bool TFmRect::guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return false;
  }
}

void TFmRect::reload() {
  // A blank check or desk filter means no filter. Non-numeric text reads as 0 through toInt, so
  // "12a" filters on 0.
  const QString check = EdCheck->text().trimmed();
  const QString desk = EdCheckOut->text().trimmed();
  guarded([&] {
    model_->setRows(services_.list(DtIn->date(), DtOut->date(),
                                   check.isEmpty() ? std::nullopt : std::optional(check.toInt()),
                                   desk.isEmpty() ? std::nullopt : std::optional(desk.toInt())));
  });
  ui::selectFirstRow(DBGRect);
}

ServiceEntry TFmRect::entry() const {
  ServiceEntry e;
  e.departure = DtRect->time();
  e.route = route_;
  e.routeName = EdNRoute->text();
  // The passenger count is kept as text as typed, so a copied refund row sends "-3" and not a
  // number.
  e.passengers = EdNomer->text().trimmed().isEmpty() ? QStringLiteral("0") : EdNomer->text();
  e.carrier = carrier_;
  e.carrierName = EdNCarrier->text();
  e.model = modelKey_;
  e.modelName = EdNMark_Bus->text();
  e.gosNomer = EdGos_Nomer->text();
  e.driver = EdFIO->text();
  // An amount that does not read becomes 0 kopecks here; pay and recordManual check amountEntered
  // first.
  e.amount = base::moneyKopecks(ui::readAmount(EdSumma->text()).value_or(0));
  // Index 1 is bank and anything else is cash, matching the item order in buildUi.
  e.kind = CbBank->currentIndex() == 1 ? PayKind::Bank : PayKind::Cash;
  return e;
}

bool TFmRect::amountEntered() {
  if (ui::readAmount(EdSumma->text())) return true;
  base::messages().showMessage(QStringLiteral(" Не указана сумма "));
  form().focus(EdSumma);
  return false;
}

// With a register in use the service prints and registers the payment. A failed registration only
// shows a message, and the list is still reloaded and the entry reset. Only the manual path below
// is wrapped in guarded.
void TFmRect::pay() {
  if (!amountEntered()) return;
  if (dm_.RegisterInUse()) {
    const money::Result r = services_.pay(entry());
    if (!r.registered()) base::messages().showMessage(QStringLiteral(" Ошибка при печати "));
  } else {
    // Without a register the receipt is the one typed in the manual entry.
    if (EdCheck_Inf->text().trimmed().isEmpty()) {
      base::messages().showMessage(QStringLiteral(" Не указан номер чека "));
      GbCheck->show();
      form().focus(EdCheck_Inf);
      return;
    }
    guarded([&] {
      services_.recordManual(entry(), EdCheck_Inf->text().toInt(), DtCur_Dat->date(), period_);
    });
  }
  reload();
  reset();
}

// Returns false on every path, like the other field handlers here. period_ may be empty when no
// period was chosen with F2.
bool TFmRect::recordManual() {
  if (EdCheck_Inf->text().trimmed().isEmpty()) {
    base::messages().showMessage(QStringLiteral(" Не указан номер чека "));
    form().focus(EdCheck_Inf);
    return false;
  }
  if (!amountEntered()) return false;
  guarded([&] {
    services_.recordManual(entry(), EdCheck_Inf->text().toInt(), DtCur_Dat->date(), period_);
  });
  reload();
  reset();
  return false;
}

// Clears the entry, the manual check fields and the held keys, but leaves the departure time, the
// payment kind and the list filters as they were.
void TFmRect::reset() {
  period_.reset();
  LConfirm->hide();
  btYes->hide();
  btNo->hide();
  route_ = carrier_ = modelKey_ = 0;
  routePrefill_ = true;
  for (QLineEdit* e : {EdNRoute, EdNomer, EdNCarrier, EdNMark_Bus, EdGos_Nomer, EdFIO, EdSumma,
                       EdCheck_Inf, EdInfZ})
    e->clear();
  GbCheck->hide();
  form().focus(DtRect);
}

// choose may be unset, and a cancelled choice changes nothing. A route moves focus to the
// passenger count and turns off the prefix, and a carrier moves focus to the model. A model keeps
// its name in modelName_ so that edits to the field can be undone, and focus stays on the model
// field.
void TFmRect::pick(Directory d, const QString& seed) {
  if (!choose) return;
  const auto chosen = choose(d, seed);
  if (!chosen) return;
  switch (d) {
    case Directory::Route:
      route_ = chosen->first;
      EdNRoute->setText(chosen->second);
      routePrefill_ = false;
      form().focus(EdNomer);
      break;
    case Directory::Carrier:
      carrier_ = chosen->first;
      EdNCarrier->setText(chosen->second);
      form().focus(EdNMark_Bus);
      break;
    case Directory::Model:
      modelKey_ = chosen->first;
      modelName_ = chosen->second;
      EdNMark_Bus->setText(chosen->second);
      form().focus(EdNMark_Bus);
      break;
  }
}

// Copies the selected receipt into the entry, but not its check data. The passenger text gets a
// leading minus, so "3" becomes "-3" and "0" becomes "-0". The amount is copied unchanged, and
// focus goes to the amount so it can be edited before payment.
void TFmRect::copyRow() {
  const ServiceReceipt* r = model_->row(ui::currentRow(DBGRect));
  if (!r) return;
  const ServiceEntry& e = r->entry;
  DtRect->setTime(e.departure);
  EdNRoute->setText(e.routeName);
  route_ = e.route;
  routePrefill_ = false;
  EdNomer->setText(QStringLiteral("-") + e.passengers);
  EdNCarrier->setText(e.carrierName);
  carrier_ = e.carrier;
  EdNMark_Bus->setText(e.modelName);
  modelKey_ = e.model;
  modelName_ = e.modelName;
  EdGos_Nomer->setText(e.gosNomer);
  EdFIO->setText(e.driver);
  EdSumma->setText(base::kopecksText(e.amount));
  form().focus(EdSumma);
}

void TFmRect::correctRow(Directory d) {
  const ServiceReceipt* r = model_->row(ui::currentRow(DBGRect));
  if (!r || !choose) return;
  // The chooser opens with an empty seed. Only the carrier or the route is replaced; every other
  // field is taken from the stored row.
  const auto chosen = choose(d, {});
  if (!chosen) return;
  ServiceEntry e = r->entry;
  if (d == Directory::Carrier) {
    e.carrier = chosen->first;
    e.carrierName = chosen->second;
  } else {
    e.route = chosen->first;
    e.routeName = chosen->second;
  }
  // The position is saved before reload replaces the model's rows, so that the same line is
  // selected afterwards.
  const int row = ui::currentRow(DBGRect);
  guarded([&] { services_.correct(r->rect, e); });
  reload();
  DBGRect->selectRow(row);
}

}  // namespace payments
