/*
 * Runs the journal panel: journal() opens the selected trip's statement into st_ and shows the
 * panel in place of the trip list. Each handler then edits st_ and passes it to the DayTrips rules
 * to post, write, disrupt or return it to sale. Before a rules call, collect() copies the typed
 * fields into st_; after it, fillJournal() copies st_ back into the fields. eventFilter turns
 * keystrokes and focus changes in the fields into chooser calls and posts. A disruption takes two
 * steps: reasonChosen stores a code, and Enter on the carrier field applies it. The handlers here
 * that close the panel end in backToList.
 */
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <optional>
#include <utility>

#include "base/messages.h"
#include "desk/named_rows.h"
#include "dispatch/ui/fm_cruise_day.h"
#include "ui/filters.h"
#include "ui/keyboard.h"
#include "ui/name_chooser.h"

// The journal panel of TFmCruise_Day: its fields, the model, carrier and bus lists, the reason
// list, the return to sale and the journal buffer.

namespace dispatch {

namespace {

// A key and name picked by name from a directory; nothing when the dispatcher left without a
// choice.
std::optional<std::pair<int, QString>> chooseByName(db::Database& db,
                                                    desk::NamedDirectory directory,
                                                    const ui::NameChooser::Look& look,
                                                    const QString& seed, QWidget* parent) {
  // The lookup captures db and directory by reference, which holds because exec finishes before
  // this function returns.
  ui::NameChooser chooser(
      look,
      [&](const QString& text, bool fragment) {
        return desk::RowsNamed(db, directory, text, fragment);
      },
      seed, parent);
  chooser.exec();
  return chooser.chosen;
}

// Compared with a trip's trimmed status; a statement opened on such a trip starts on the
// return-to-sale question instead of the model field.
const QString kDeparted = QStringLiteral("РО");

// An invalid time or exactly midnight gives an empty string, so a 00:00 departure shows as the
// date and a space; 7:05 gives "07:05".
QString hm(const QTime& t) {
  return t.isValid() && t != QTime(0, 0) ? t.toString(QStringLiteral("hh:mm")) : QString();
}

// "Автобусы ": the buses of the trip's route, filtered by the statement's carrier or not, and
// by digits of the plate.
class BusList : public ui::FormDialog {
 public:
  // trip and carrier go unchanged to DayTrips::Buses on each reload; busList passes carrier 0 for
  // the list by route.
  BusList(DayTrips& rules, int trip, int carrier, const QString& label, QWidget* parent)
      : ui::FormDialog(QStringLiteral("Автобусы "), parent),
        rules_(rules),
        trip_(trip),
        carrier_(carrier) {
    setObjectName(QStringLiteral("TFmBus"));
    auto* lb = new QLabel(label, this);
    lb->setObjectName(QStringLiteral("LbBusFilter"));
    EdFind = new QLineEdit(this);
    EdFind->setObjectName(QStringLiteral("EdBusFind"));
    EdFind->setMaxLength(4);
    EdFind->setValidator(new ui::DigitValidator(EdFind));
    model_ = new ui::RowsModelOf<RouteBus>(
        {QStringLiteral("Номер"), QStringLiteral("Марка автомобиля"), QStringLiteral("Перевозчик"),
         QStringLiteral("Код")},
        [](const RouteBus& b) {
          return QStringList{b.nomer, b.modelName, b.carrierName, QString::number(b.carrierRep)};
        },
        this);
    DBGBus = ui::listView(model_, QStringLiteral("DBGBus"), this);
    body()->addWidget(lb);
    body()->addWidget(EdFind);
    body()->addWidget(DBGBus, 1);
    form()
        .field(EdFind, QStringLiteral("Укажите цифры номера и нажмите Enter F3-Весь список"),
               [this] {
                 reload();
                 form().focus(DBGBus);
               })
        .field(DBGBus, QStringLiteral("Enter-Выбор F3-Весь список Esc-Выход"), [this] {
          if (const RouteBus* b = model_->row(ui::currentRow(DBGBus))) {
            // Only an existing row is taken; on an empty list Enter does nothing and the dialog
            // stays open.
            chosen = *b;
            accept();
          }
        });
    form().key(Qt::Key_F3, [this] {
      EdFind->clear();
      reload();
    });
    reload();
    resize(600, 400);
  }
  std::optional<RouteBus> chosen;
  QLineEdit* EdFind;
  QTableView* DBGBus;

 private:
  // On a database error the message is shown and the previous rows stay in the model.
  void reload() {
    try {
      model_->setRows(rules_.Buses(trip_, carrier_, EdFind->text()));
      ui::selectFirstRow(DBGBus);
    } catch (const db::Error& e) {
      base::messages().showMessage(e.text());
    }
  }
  DayTrips& rules_;
  int trip_, carrier_;
  ui::RowsModelOf<RouteBus>* model_;
};

}  // namespace

// ----------------------------------------------------------------------------- the journal

void TFmCruise_Day::journal() {
  DayTripRow* t = row();
  // No row, or a row whose transit mark is "*****", opens nothing.
  if (!t || t->infTransit == QStringLiteral("*****")) return;
  const int trip = t->trip;
  // Stops when guard returns false or OpenJournal gives no statement, before any remembered value
  // is set.
  if (!guard([&] { st_ = rules_.OpenJournal(trip, date_); }) || !st_) return;
  rememberedTrip_ = trip;
  // The trip number is used to reselect the trip after a reload; the seat count is the previous
  // count passed to SeatsChanged.
  rememberedStatus_ = t->status.trimmed();
  rememberedSeats_ = st_->seat;
  pendingCode_.clear();
  LbJTrip->setText(t->nomer);
  LbJRoute->setText(t->route);
  LbJRoll->setText(rules_.Roll(st_->key));
  LbJDate->setText(date_.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
                   hm(t->departure));
  LbBuffer->clear();
  fillJournal();
  GbInfo->hide();
  DBGCruise->hide();
  GbJournal->show();
  if (rememberedStatus_ == kDeparted) {
    GbReturn->show();
    // The code field stays disabled until the dispatcher answers yes in returnYes.
    EdCode->setEnabled(false);
    form().focus(BtYes);
  } else {
    form().focus(EdMark);
  }
}

void TFmCruise_Day::fillJournal() {
  if (!st_) return;
  int seats = 0;
  QString name;
  // A null model or carrier leaves its field empty; the name lookups run only for set keys.
  if (!st_->markBusNull) dm_.GetModelInfo(st_->markBus, seats, name);
  EdMark->setText(name);
  EdSeat->setText(QString::number(st_->seat));
  EdDopSeat->setText(QString::number(st_->dopSeat));
  EdCarrier->setText(st_->carrierNull ? QString() : dm_.GetCarrierName(st_->carrier));
  EdNomerBus->setText(st_->nomerBus);
  EdDriver->setText(st_->fioDriver);
  EdBul->setText(st_->bul);
}

// Only typed fields go back into the statement; model and carrier change only through the choosers
// and the plate lookup. A non-numeric seat field gives 0.
void TFmCruise_Day::collect() {
  if (!st_) return;
  st_->seat = EdSeat->text().trimmed().toInt();
  st_->dopSeat = EdDopSeat->text().trimmed().toInt();
  st_->nomerBus = EdNomerBus->text();
  st_->fioDriver = EdDriver->text();
  st_->bul = EdBul->text();
}

void TFmCruise_Day::post() {
  if (!st_) return;
  collect();
  guard([this] { rules_.Post(*st_); });
}

void TFmCruise_Day::backToList() {
  // Hiding the journal turns off the focus-out handling in eventFilter, so a seat count still
  // being edited is applied here first.
  if (st_ && EdSeat->hasFocus()) seatsLeft();
  GbJournal->hide();
  LbReason->hide();
  GbReturn->hide();
  GbTransit->hide();
  DBGCruise->show();
  GbInfo->show();
  say({});
  form().focus(DBGCruise);
}

void TFmCruise_Day::seatsLeft() {
  // A nested call returns at once, for example a focus-out of the seat field arriving while
  // SeatsChanged runs; its result becomes the previous count for the next change.
  if (!st_ || leaving_) return;
  leaving_ = true;
  collect();
  guard([this] { rememberedSeats_ = rules_.SeatsChanged(*st_, rememberedSeats_); });
  leaving_ = false;
}

bool TFmCruise_Day::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == EdMark || watched == EdCarrier)) {
    auto* k = static_cast<QKeyEvent*>(event);
    const QString text = k->text();
    // Letters (lower-case Latin, every Cyrillic letter) open the list with what was typed.
    if (!text.isEmpty() && text[0].unicode() > 96 && !(k->modifiers() & Qt::ControlModifier)) {
      if (watched == EdMark)
        chooseModel(text);
      else
        chooseCarrier(text);
      // Consuming the key keeps the letter out of the field; upper-case Latin letters and digits
      // reach the field.
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn) {
    // The model name on entry is passed to ModelChosen as the previous model.
    if (watched == EdMark) rememberedModel_ = EdMark->text().trimmed();
    if (watched == EdCode && st_) EdCode->setText(rules_.Roll(st_->key));
    if (watched == EdNomerBus || watched == EdDriver) ui::SwitchToRussianLayout();
  }
  // Focus-out acts only on a visible journal with an open statement, so nothing is posted once the
  // panel is hidden.
  if (event->type() == QEvent::FocusOut && GbJournal->isVisible() && st_) {
    if (watched == EdSeat) seatsLeft();
    if (watched == EdNomerBus) plateLeft();
  }
  return ui::FormDialog::eventFilter(watched, event);
}

void TFmCruise_Day::chooseModel(const QString& seed) {
  if (!st_) return;
  ui::NameChooser::Look look{QStringLiteral("Марки автобусов"), QStringLiteral("DBGMark"),
                             QStringLiteral("Укажите марку F5-Поиск по фрагменту"),
                             QStringLiteral("Enter-Выбор Esc-Выход"), true};
  const auto chosen = chooseByName(rules_.db(), desk::NamedDirectory::BusModel, look, seed, this);
  if (!chosen) {
    form().focus(EdMark);
    return;
  }
  // Typed fields are collected first because fillJournal rewrites every field from the statement.
  collect();
  const int model = chosen->first;
  guard([&] { rules_.ModelChosen(*st_, model, rememberedModel_); });
  // A model without a positive seat count keeps the remembered count.
  if (st_->seat > 0) rememberedSeats_ = st_->seat;
  // Choosing a model drops any disruption reason stored by reasonChosen.
  pendingCode_.clear();
  fillJournal();
  rememberedModel_ = EdMark->text().trimmed();
  form().focus(EdSeat);
}

void TFmCruise_Day::chooseCarrier(const QString& seed) {
  if (!st_) return;
  ui::NameChooser::Look look{QStringLiteral("Перевозчики"), QStringLiteral("DBGCarrier"),
                             QStringLiteral("Укажите перевозчика F5-Поиск по фрагменту"),
                             QStringLiteral("Enter-Выбор Esc-Выход"), true};
  const auto chosen = chooseByName(rules_.db(), desk::NamedDirectory::Carrier, look, seed, this);
  if (chosen) {
    collect();
    // The carrier is posted at once, and focus returns to the carrier field whether or not one was
    // chosen.
    st_->carrier = chosen->first;
    st_->carrierNull = false;
    guard([this] { rules_.Post(*st_); });
    fillJournal();
  }
  form().focus(EdCarrier);
}

void TFmCruise_Day::busList(bool byCarrier) {
  if (!st_) return;
  collect();
  // By route the carrier filter is 0; by carrier it is the statement's current carrier.
  BusList list(rules_, st_->trip, byCarrier ? st_->carrier : 0,
               byCarrier ? QStringLiteral("По перевозчику") : QStringLiteral("По рейсу"), this);
  list.exec();
  if (!list.chosen) {
    // A cancelled list returns focus to the field it was opened from.
    form().focus(byCarrier ? EdCarrier : EdNomerBus);
    return;
  }
  guard([&] { rules_.BusChosen(*st_, *list.chosen); });
  if (st_->seat > 0) rememberedSeats_ = st_->seat;
  fillJournal();
  form().focus(EdDriver);
}

void TFmCruise_Day::carrierEntered() {
  if (!st_) return;
  // Without a stored reason, Enter just moves on to the plate.
  if (pendingCode_.isEmpty()) {
    form().focus(EdNomerBus);
    return;
  }
  collect();
  const QString code = pendingCode_;
  bool done = false;
  guard([&] { done = rules_.Disrupt(*st_, code); });
  pendingCode_.clear();
  // With the journal hidden first, focus changes during the reload no longer reach the focus-out
  // handlers.
  GbJournal->hide();
  guard([this] { reload(); });
  // The trip is reselected by number because the reload replaces the rows.
  selectTrip(rememberedTrip_);
  backToList();
  (void)done;
}

void TFmCruise_Day::reasonChosen() {
  const int i = LbReason->currentRow();
  // The list row maps straight onto DisruptionReasons(); an index outside it stores nothing.
  if (i < 0 || i >= int(DisruptionReasons().size())) return;
  pendingCode_ = DisruptionReasons()[size_t(i)].code;
  LbReason->hide();
  form().focus(EdCarrier);
}

void TFmCruise_Day::plateEntered() {
  if (!st_) return;
  const QString plate = EdNomerBus->text().trimmed();
  if (!plate.isEmpty()) {
    std::optional<db::Row> bus;
    // A failed lookup returns with focus left on the plate.
    if (!guard([&] {
          bus = rules_.db().first(QStringLiteral("SELECT MARK_BUS FROM BUS WHERE NOMER = ?"),
                                  {plate});
        }))
      return;
    if (!bus) {
      // An unknown plate is kept only if the dispatcher answers yes; otherwise focus stays on the
      // plate.
      if (!base::messages().askYesNo(
              QStringLiteral("Автобус с указанным номером отсутствует. Продолжить "), false))
        return;
    } else if (bus->toInt("MARK_BUS") > 0 && bus->toInt("MARK_BUS") != st_->markBus) {
      // A known bus whose model is set and differs from the statement's replaces the model, which
      // is posted at once.
      collect();
      st_->markBus = bus->toInt("MARK_BUS");
      st_->markBusNull = false;
      guard([this] { rules_.Post(*st_); });
      fillJournal();
    }
  }
  form().focus(EdDriver);
}

void TFmCruise_Day::plateLeft() {
  post();
  const QString check = dm_.QSetting.str("INF_NOMER");
  const QString plate = EdNomerBus->text().trimmed();
  // An empty setting turns the check off; contains matches substrings, so a plate "123" is
  // reported when the list holds "А123ВС".
  if (!check.trimmed().isEmpty() && !plate.isEmpty() && check.contains(plate))
    base::messages().showMessage(QStringLiteral(" Данный номер в проверочном списке "));
}

void TFmCruise_Day::writeJournal() {
  if (!st_) return;
  collect();
  bool written = false;
  guard([&] { written = rules_.WriteJournal(*st_); });
  if (written) {
    // On success only the row on screen is updated, and only when it is still the remembered trip;
    // the list is not reloaded, and the panel closes either way.
    if (DayTripRow* t = row(); t && t->trip == rememberedTrip_) {
      t->turnaround = st_->timeObr;
      t->seat = st_->seat;
    }
  }
  backToList();
}

void TFmCruise_Day::returnYes() {
  EdCode->setEnabled(true);
  form().focus(EdCode);
}

void TFmCruise_Day::codeEntered() {
  if (!st_) return;
  // The trip number comes from the current row, empty when none is selected.
  const DayTripRow* t = currentTrip();
  const QString nomer = t ? t->nomer : QString();
  bool back = false;
  guard([&] { back = rules_.ReturnToSale(*st_, EdCode->text(), nomer); });
  // A refused return keeps the panel open for another code.
  if (!back) return;
  GbJournal->hide();
  guard([this] { reload(); });
  selectTrip(rememberedTrip_);
  // The statement is dropped before backToList, so its seat check is skipped and later handlers
  // return early.
  st_.reset();
  backToList();
}

void TFmCruise_Day::bufferCopy() {
  if (!st_ || !GbJournal->isVisible()) return;
  post();
  // The statement is posted first so the stored statement matches what the buffer receives.
  JournalBuffer& b = journalBuffer();
  b = {st_->markBus,  st_->seat,      st_->dopSeat, st_->carrier,
       st_->nomerBus, st_->fioDriver, st_->bul};
  LbBuffer->setText(QStringLiteral("Сохранено"));
}

void TFmCruise_Day::bufferLoad() {
  if (!st_ || !GbJournal->isVisible()) return;
  collect();
  guard([this] { rules_.LoadBuffer(*st_, journalBuffer()); });
  // Unlike the choosers, the loaded seat count is remembered even when it is 0.
  rememberedSeats_ = st_->seat;
  fillJournal();
  form().focus(EdBul);
  LbBuffer->setText(QStringLiteral("Загружено"));
}

void TFmCruise_Day::bufferShow() {
  if (!GbJournal->isVisible()) return;
  const JournalBuffer& b = journalBuffer();
  ui::FormDialog w(QStringLiteral("Информация для ведомости"), this);
  w.setObjectName(QStringLiteral("TFmBufCW"));
  int seats = 0;
  QString model;
  // Keys of 0 or less show as absent instead of a looked-up name.
  if (b.markBus > 0) dm_.GetModelInfo(b.markBus, seats, model);
  auto* grid = new QGridLayout;
  const std::vector<std::pair<QString, QString>> lines{
      {QStringLiteral("Марка автобуса"), b.markBus > 0 ? model : QStringLiteral("Отсутствует")},
      {QStringLiteral("Кол мест"), QString::number(b.seat)},
      {QStringLiteral("Кол доп мест"), QString::number(b.dopSeat)},
      {QStringLiteral("Перевозчик"),
       b.carrier > 0 ? dm_.GetCarrierName(b.carrier) : QStringLiteral("Отсутствует")},
      {QStringLiteral("Гос номер"), b.nomerBus},
      {QStringLiteral("ФИО Водителя"), b.fioDriver},
      {QStringLiteral("БУЛ"), b.bul}};
  int r = 0;
  for (const auto& [caption, value] : lines) {
    grid->addWidget(new QLabel(caption, &w), r, 0);
    grid->addWidget(new QLabel(value, &w), r++, 1);
  }
  w.body()->addLayout(grid);
  auto* close = new QPushButton(QStringLiteral("Закрыть"), &w);
  close->setObjectName(QStringLiteral("BtClose"));
  connect(close, &QPushButton::clicked, &w, &QDialog::accept);
  w.body()->addWidget(close);
  w.form().field(close, {}, [&w] { w.accept(); });
  w.exec();
}

}  // namespace dispatch
