/*
 * Builds the "Новый билет" form one row at a time, gives each numeric field a validator, and
 * installs default F2 pickers that read the desk, employee, station, register-period and
 * remote-station directories. The pickers are public std::function members that the key handlers
 * call through, so a caller may replace them. What the pickers gather (departure station, chosen
 * period, sold-through station) is kept in members. Everything else is read from the widgets when
 * save assembles a ManualTicket and passes it to StatementBook::addManualTicket, whose nonzero key
 * marks success.
 */
#include "sale/ui/fm_add_ticket.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/ui/remote_station.h"
#include "money/ui/fm_cashier.h"
#include "money/ui/fm_checkout.h"
#include "money/ui/fm_control_z.h"
#include "ui/name_chooser.h"

namespace sale {

namespace {

base::Kopecks amountOf(const QLineEdit* e) {
  // Empty or unparsable text counts as 0 kopecks.
  return base::moneyKopecks(base::parseMoney(e->text()).value_or(0));
}

}  // namespace

TfmAdd_Ticket::TfmAdd_Ticket(desk::TDmSt& dm, StatementBook& book, int cruiseWork, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Новый билет"), parent),
      dm_(dm),
      book_(book),
      cruiseWork_(cruiseWork) {
  setObjectName(QStringLiteral("TfmAdd_Ticket"));
  auto* layout = new QFormLayout;
  body()->addLayout(layout);
  // At most nine digits, so toInt stays within int: 999999999 is below 2147483647. An empty field
  // gives 0.
  const auto digits = QRegularExpression(QStringLiteral("[0-9]{0,9}"));
  // Accepts a dot or a comma and at most two decimals, as in "12,5".
  const auto amount = QRegularExpression(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,2})?"));
  // Captures the layout by reference; it is used only while the constructor runs.
  auto line = [&](QLineEdit*& e, const QString& name, const QString& label, bool money) {
    e = new QLineEdit(this);
    e->setObjectName(name);
    e->setValidator(new QRegularExpressionValidator(money ? amount : digits, this));
    layout->addRow(label, e);
  };
  line(EdCheckOut, QStringLiteral("EdCheckOut"), QStringLiteral("Касса"), false);
  line(EdCashier, QStringLiteral("EdCashier"), QStringLiteral("Кассир"), false);
  line(EdCheck, QStringLiteral("EdCheck"), QStringLiteral("Номер чека"), false);
  line(EdSeat, QStringLiteral("EdSeat"), QStringLiteral("Место"), false);
  line(EdStation, QStringLiteral("EdStation"), QStringLiteral("Станция назначения"), false);
  LStation = new QLabel(this);
  LStation->setObjectName(QStringLiteral("LStation"));
  layout->addRow(QString(), LStation);
  // Receipt date and time default to now, departure time to 00:00.
  DtCheck = new QDateEdit(QDate::currentDate(), this);
  DtCheck->setObjectName(QStringLiteral("DtCheck"));
  DtCheck->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  layout->addRow(QStringLiteral("Дата чека"), DtCheck);
  TmCheck = new QTimeEdit(QTime::currentTime(), this);
  TmCheck->setObjectName(QStringLiteral("TmCheck"));
  layout->addRow(QStringLiteral("Время чека"), TmCheck);
  TmDept = new QTimeEdit(QTime(0, 0), this);
  TmDept->setObjectName(QStringLiteral("TmDept"));
  layout->addRow(QStringLiteral("Время отправления"), TmDept);
  line(EdPrice, QStringLiteral("EdPrice"), QStringLiteral("Перевозчику"), true);
  line(EdSt_Take, QStringLiteral("EdSt_Take"), QStringLiteral("Станционный сбор"), true);
  line(EdBaggage, QStringLiteral("EdBaggage"), QStringLiteral("Мест багажа"), false);
  line(EdPrice_Bag, QStringLiteral("EdPrice_Bag"), QStringLiteral("Сумма багажа"), true);
  line(EdKomission, QStringLiteral("EdKomission"), QStringLiteral("Комиссия"), true);
  CbDiscount = new QComboBox(this);
  CbDiscount->setObjectName(QStringLiteral("CbDiscount"));
  // save stores the current index as the discount, so the order of these items is the stored
  // value: "Полный" 0 through "Льготный-75%" 3.
  CbDiscount->addItems({QStringLiteral("Полный"), QStringLiteral("Льготный-50%"),
                        QStringLiteral("Бесплатный"), QStringLiteral("Льготный-75%")});
  layout->addRow(QStringLiteral("Категория"), CbDiscount);
  EdDoc_Discount = new QLineEdit(this);
  EdDoc_Discount->setObjectName(QStringLiteral("EdDoc_Discount"));
  EdDoc_Discount->setMaxLength(80);
  layout->addRow(QStringLiteral("Документ"), EdDoc_Discount);
  line(EdPrev_Ticket, QStringLiteral("EdPrev_Ticket"), QStringLiteral("Вид брони"), false);
  line(EdPrev_Ticket_Kod, QStringLiteral("EdPrev_Ticket_Kod"), QStringLiteral("Код брони"), false);
  EdPrev_Ticket_FIO = new QLineEdit(this);
  EdPrev_Ticket_FIO->setObjectName(QStringLiteral("EdPrev_Ticket_FIO"));
  EdPrev_Ticket_FIO->setMaxLength(50);
  layout->addRow(QStringLiteral("Информация по брони"), EdPrev_Ticket_FIO);
  line(EdTerminal, QStringLiteral("EdTerminal"), QStringLiteral("Чек терминала"), false);
  line(EdNds, QStringLiteral("EdNds"), QStringLiteral("НДС"), true);
  line(EdNdsBag, QStringLiteral("EdNdsBag"), QStringLiteral("НДС Багаж"), true);
  CbZ = new QComboBox(this);
  CbZ->setObjectName(QStringLiteral("CbZ"));
  // Index 1, "Указанный Z-отчет", is the one the activated handler and save test.
  CbZ->addItems({QStringLiteral("Последний Z - отчет"), QStringLiteral("Указанный Z-отчет")});
  LZ = new QLabel(this);
  LZ->setObjectName(QStringLiteral("LZ"));
  auto* zRow = new QHBoxLayout;
  zRow->addWidget(CbZ);
  zRow->addWidget(LZ, 1);
  layout->addRow(QStringLiteral("Z - отчет"), zRow);
  EdRemote_St = new QLineEdit(this);
  EdRemote_St->setObjectName(QStringLiteral("EdRemote_St"));
  EdRemote_St->setReadOnly(true);
  // While linked the ticket is the other station's row and names this station as its seller.
  EdRemote_St->setEnabled(!dm_.LinkedToRemote());
  layout->addRow(QStringLiteral("Продан через станцию"), EdRemote_St);
  ChExit = new QCheckBox(QStringLiteral("Выйти после сохранения"), this);
  ChExit->setObjectName(QStringLiteral("ChExit"));
  // Checked, F5 closes after a successful save; unchecked, the dialog stays open for the next
  // ticket and saved() holds the last key.
  ChExit->setChecked(true);
  layout->addRow(ChExit);

  auto* fromRow = new QHBoxLayout;
  LFrom_St = new QLabel(this);
  LFrom_St->setObjectName(QStringLiteral("LFrom_St"));
  BtFrom_St = new QPushButton(QStringLiteral("Изменить"), this);
  BtFrom_St->setObjectName(QStringLiteral("BtFrom_St"));
  fromRow->addWidget(LFrom_St, 1);
  fromRow->addWidget(BtFrom_St);
  layout->addRow(QStringLiteral("Станция отправления"), fromRow);
  // from_ is set from the settings even when the name lookup fails, in which case the label stays
  // empty and the error is shown.
  from_ = dm_.QSetting.typed().station;
  try {
    LFrom_St->setText(book_.stationName(from_));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }

  // Each default picker treats a key of 0 or below as nothing chosen.
  chooseDesk = [this]() -> Pick {
    const auto [key, name] = money::ChooseDesk(dm_, this);
    if (key <= 0) return std::nullopt;
    return std::make_pair(key, name);
  };
  chooseCashier = [this]() -> Pick {
    const auto [key, name] = money::ChooseEmployee(dm_, true, this);
    if (key <= 0) return std::nullopt;
    return std::make_pair(key, name);
  };
  // Station search by name start or fragment; a database error is shown and yields an empty list,
  // so the chooser stays open.
  chooseStation = [this](const QString& seed) -> Pick {
    ui::NameChooser dlg(
        {QStringLiteral("Станции"), QStringLiteral("DBGStation"),
         QStringLiteral("Начало названия станции F5-Часть названия"),
         QStringLiteral("Enter-Выбор F8-Поиск Esc-Отказ"), true},
        [this](const QString& text, bool fragment) {
          try {
            return book_.stationsNamed(text, fragment);
          } catch (const db::Error& e) {
            base::messages().showMessage(e.text());
            return std::vector<ui::NameChooser::Row>{};
          }
        },
        seed, this);
    dlg.exec();
    return dlg.chosen;
  };

  chooseZPeriod = [this](const QDate& date) -> std::optional<int> {
    const std::optional<money::ZPeriodRow> p = money::ChooseZPeriod(dm_, date, this);
    // A period of 0 or below counts as none chosen.
    if (!p || p->period <= 0) return std::nullopt;
    return p->period;
  };
  chooseRemoteStation = [this]() -> Pick {
    const desk::RemoteStation r = desk::ChooseRemoteStation(dm_);
    if (r.code == 0) return std::nullopt;
    return std::make_pair(r.code, r.name);
  };

  // Desk and cashier start as the current ones and may be replaced by typing or F2.
  EdCheckOut->setText(QString::number(dm_.CurCheckOut));
  EdCashier->setText(QString::number(dm_.CurCashier));

  const QString hint = QStringLiteral("F5-Сохранить F10-ВЫХОД");
  const QString pickHint = QStringLiteral("F2-Выбор F5-Сохранить F10-ВЫХОД");
  // Every listed field gets a hint: the sold-through field its own, the three F2 fields the picker
  // hint, the rest the plain one.
  for (QWidget* w : std::initializer_list<QWidget*>{EdCheckOut,        EdCashier,
                                                    EdCheck,           EdSeat,
                                                    EdStation,         DtCheck,
                                                    TmCheck,           TmDept,
                                                    EdPrice,           EdSt_Take,
                                                    EdBaggage,         EdPrice_Bag,
                                                    EdKomission,       CbDiscount,
                                                    EdDoc_Discount,    EdPrev_Ticket,
                                                    EdPrev_Ticket_Kod, EdPrev_Ticket_FIO,
                                                    EdTerminal,        EdNds,
                                                    EdNdsBag,          CbZ,
                                                    EdRemote_St,       ChExit})
    form().field(w, w == EdRemote_St
                        ? QStringLiteral("F2-Выбор станции Esc-Очистить F5-Сохранить F10-ВЫХОД")
                    : w == EdCheckOut || w == EdCashier || w == EdStation ? pickHint
                                                                          : hint);
  // F5 and F10 act anywhere in the form; the F2 handlers below are tied to one widget each through
  // their last argument.
  form().key(Qt::Key_F5, [this] { save(); }).key(Qt::Key_F10, [this] { reject(); });
  form()
      .key(
          Qt::Key_F2,
          [this] {
            // Only the key goes into the field; the picked name is dropped.
            if (const Pick p = chooseDesk()) EdCheckOut->setText(QString::number(p->first));
          },
          EdCheckOut)
      .key(
          Qt::Key_F2,
          [this] {
            if (const Pick p = chooseCashier()) EdCashier->setText(QString::number(p->first));
          },
          EdCashier)
      .key(
          Qt::Key_F2, [this] { pickStation(EdStation); }, EdStation);
  form()
      .key(
          Qt::Key_F2,
          [this] {
            if (const Pick p = chooseRemoteStation()) {
              // The key is kept in soldThrough_ while the field shows only the name, so save never
              // reads it back from the text.
              soldThrough_ = p->first;
              EdRemote_St->setText(p->second);
            }
          },
          EdRemote_St)
      .escape(
          [this] {
            // Esc clears the key and the shown name together.
            soldThrough_ = 0;
            EdRemote_St->clear();
          },
          EdRemote_St);
  // The period is chosen when "Указанный Z-отчет" is: the receipt date is known by then.
  connect(CbZ, &QComboBox::activated, this, [this](int index) {
    // Every activation forgets the previous period; cancelling the picker falls back to "Последний
    // Z - отчет".
    zPeriod_ = 0;
    LZ->clear();
    if (index != 1) return;
    if (const std::optional<int> p = chooseZPeriod(DtCheck->date())) {
      zPeriod_ = *p;
      LZ->setText(QString::number(*p));
    } else {
      CbZ->setCurrentIndex(0);
    }
  });
  // A null field sends the pick to the departure station.
  connect(BtFrom_St, &QPushButton::clicked, this, [this] { pickStation(nullptr); });
  // textChanged, unlike textEdited, also fires on setText, so a key set by F2 shows its name too.
  connect(EdStation, &QLineEdit::textChanged, this, [this] { showStationName(); });
}

void TfmAdd_Ticket::pickStation(QLineEdit* field) {
  const Pick p = chooseStation(QString());
  if (!p) return;
  if (field) {
    // With a field, only the key is written and from_ is untouched.
    field->setText(QString::number(p->first));
    return;
  }
  from_ = p->first;
  LFrom_St->setText(p->second);
}

void TfmAdd_Ticket::showStationName() {
  // An empty or non-numeric field gives 0, which clears the label.
  const int key = EdStation->text().toInt();
  try {
    LStation->setText(key > 0 ? book_.stationName(key) : QString());
  } catch (const db::Error& e) {
    // The database error's text takes the name's place in the label.
    LStation->setText(e.text());
  }
}

bool TfmAdd_Ticket::save() {
  ManualTicket t;
  t.cruiseWork = cruiseWork_;
  // Each integer field reads as 0 when empty.
  t.checkout = EdCheckOut->text().toInt();
  t.cashier = EdCashier->text().toInt();
  t.checkInf = EdCheck->text().toInt();
  t.seat = EdSeat->text().toInt();
  t.from = from_;
  t.to = EdStation->text().toInt();
  t.sold = QDateTime(DtCheck->date(), TmCheck->time());
  t.departure = TmDept->time();
  t.price = amountOf(EdPrice);
  t.stTake = amountOf(EdSt_Take);
  t.komission = amountOf(EdKomission);
  t.priceBag = amountOf(EdPrice_Bag);
  t.nds = amountOf(EdNds);
  t.ndsBag = amountOf(EdNdsBag);
  t.baggage = EdBaggage->text().toInt();
  t.discount = CbDiscount->currentIndex();
  t.docDiscount = EdDoc_Discount->text().trimmed();
  t.prevTicket = EdPrev_Ticket->text().toInt();
  t.prevTicketKod = EdPrev_Ticket_Kod->text().toInt();
  t.prevTicketFio = EdPrev_Ticket_FIO->text();
  t.terminal = EdTerminal->text().toInt();
  // With "Указанный Z-отчет" and no period held yet, the picker is offered once more; cancelling
  // it abandons the save, returning false with nothing written. With index 0, zPeriod is not set
  // here.
  if (CbZ->currentIndex() == 1) {
    if (zPeriod_ <= 0) {
      const std::optional<int> p = chooseZPeriod(DtCheck->date());
      if (!p) return false;
      zPeriod_ = *p;
      LZ->setText(QString::number(*p));
    }
    t.zPeriod = zPeriod_;
  }
  t.soldThrough = soldThrough_;
  // Key 0 means nothing was saved, and saved_ keeps the key of the previous ticket.
  const int key = book_.addManualTicket(t);
  if (key == 0) return false;
  saved_ = key;
  // The dialog closes only when "Выйти после сохранения" is checked; otherwise the fields keep
  // their values for the next entry.
  if (ChExit->isChecked()) accept();
  return true;
}

}  // namespace sale
