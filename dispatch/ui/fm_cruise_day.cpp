// The day-trips window: its list, its keys table and the statement's print and mail. The
// journal panel lives in fm_cruise_day_journal.cpp; the rest stays here because each key of
// the table is wired next to the list state it reads.
#include "dispatch/ui/fm_cruise_day.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/messages.h"
#include "desk/ui/remote_station.h"
#include "dispatch/ui/fm_trans_plant.h"
#include "dispatch/ui/statement_report.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "trips/ui/fm_inf_cruise_work.h"
#include "ui/filters.h"

namespace dispatch {

namespace {

// Status text of a departed statement. reprint acts only on rows whose trimmed status equals it,
// and closeStatement writes it into the row's copy after a successful departure.
const QString kDeparted = QStringLiteral("РО");

// Empty for an invalid time and for midnight, so a trip at 00:00 shows a blank cell. For example,
// QTime(7, 5) gives "07:05" and QTime(0, 0) gives "".
QString hm(const QTime& t) {
  return t.isValid() && t != QTime(0, 0) ? t.toString(QStringLiteral("hh:mm")) : QString();
}

QLabel* label(const QString& name, QWidget* parent, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// A maxLength of 0 or less leaves the QLineEdit's own limit in place.
QLineEdit* edit(const QString& name, QWidget* parent, int maxLength = 0) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// Closed statements in blue (white on the selection), reverse trips in lime, and a trip
// passengers were moved from in red whatever else holds.
class RowColours : public QStyledItemDelegate {
 public:
  RowColours(const ui::RowsModelOf<DayTripRow>* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

 protected:
  // The rules are tried in order, so a trip with moved passengers stays red even when closed or
  // reverse. Text and HighlightedText get the same colour so the mark survives selection; only a
  // closed row turns white while selected.
  void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(o, index);
    const DayTripRow* r = model_->row(index.row());
    // No row behind this index: the base delegate's colours stand.
    if (!r) return;
    QColor c;
    if (r->moved > 0)
      c = Qt::red;
    else if (r->closed == QStringLiteral("T"))
      c = (o->state & QStyle::State_Selected) ? QColor(Qt::white) : QColor(Qt::blue);
    else if (r->reverse)
      c = QColor(0, 255, 0);
    // No rule matched: the palette keeps the default colours.
    if (!c.isValid()) return;
    o->palette.setColor(QPalette::Text, c);
    o->palette.setColor(QPalette::HighlightedText, c);
  }

 private:
  // Not owned: it points at the window's model, which outlives the list view this delegate is
  // parented to.
  const ui::RowsModelOf<DayTripRow>* model_;
};

// Added to every journal field's hint; it names the F9 and F10 keys that each journal widget gets
// below.
const QString kJournalHint = QStringLiteral("F9-Вернуться к списку рейсов F10-Выход");

}  // namespace

// Builds the widgets, sets the replaceable hooks and the mail settings, registers each field's
// Enter action and the keys, then reads the list for today. A database error on that first read is
// shown, and the window still opens.
TFmCruise_Day::TFmCruise_Day(desk::TDmSt& dm, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Текущее расписание"), parent),
      dm_(dm),
      rules_(dm),
      date_(QDate::currentDate()) {
  setObjectName(QStringLiteral("TFmCruise_Day"));
  // The hooks are std::function members; transfers() and present() check them for null, so they
  // can be swapped or emptied.
  onTransfers = [](desk::TDmSt& d, const QString& nomer, const QDate& date, QWidget* parent) {
    ShowTransfers(d, nomer, date, parent);
  };
  onTransferInfo = [](desk::TDmSt& d, int instance, QWidget* parent) {
    ShowTransferInfo(d, instance, parent);
  };
  // The default print goes straight to a high-resolution QPrinter with no dialog; present() uses
  // it when "Печать с указ листа" is not ticked.
  printNow = [](const exporting::Report& r) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(r.title());
    r.render(printer);
  };
  const auto& s = dm_.QSetting;
  // Read once, when the window is built, in the order SMTP, port, user, password and sender;
  // reprint's mailing uses these values.
  mail = {s.str("S_SMTP"), s.str("S_PORT"), s.str("S_USER"), s.str("S_PWORD"), s.str("S_FROM")};

  // The top line: date, clock, the check boxes and the remote trip number.
  auto* top = new QHBoxLayout;
  DtCruise = new QDateEdit(date_, this);
  DtCruise->setObjectName(QStringLiteral("DtCruise"));
  DtCruise->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  // A read-only clock with no focus; the clock_ timer sets it every second.
  DtCurTime = new QTimeEdit(QTime::currentTime(), this);
  DtCurTime->setObjectName(QStringLiteral("DtCurTime"));
  DtCurTime->setReadOnly(true);
  DtCurTime->setFocusPolicy(Qt::NoFocus);
  DtCurTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  CbTicket = new QCheckBox(QStringLiteral("Билеты"), this);
  CbTicket->setObjectName(QStringLiteral("CbTicket"));
  CbTicket->setFocusPolicy(Qt::NoFocus);
  CbPrint = new QCheckBox(QStringLiteral("Печать с указ листа (Ctrl-P)"), this);
  CbPrint->setObjectName(QStringLiteral("CbPrint"));
  CbPrint->setFocusPolicy(Qt::NoFocus);
  // Disabled until connectRemote succeeds; it then filters the remote station's list by trip
  // number.
  EdRemoteNomer = edit(QStringLiteral("EdRemoteNomer"), this, 15);
  EdRemoteNomer->setEnabled(false);
  EdRemoteNomer->setToolTip(
      QStringLiteral("Укажите номер рейса на удаленной автостанции и нажмите Enter"));
  top->addWidget(DtCruise);
  top->addWidget(DtCurTime);
  top->addWidget(CbTicket);
  top->addWidget(CbPrint);
  top->addWidget(EdRemoteNomer);
  body()->addLayout(top);

  // Eight columns, one lambda per row: the times go through hm, so midnight shows blank, and the
  // platform is printed as a number.
  model_ = new ui::RowsModelOf<DayTripRow>(
      {QStringLiteral("Время отправ"), QStringLiteral("№ рейса"),
       QStringLiteral("Наименование маршрута"), QStringLiteral("Инф"), QStringLiteral("Время приб"),
       QStringLiteral("Факт время отправ"), QStringLiteral("Статус вед"), QStringLiteral("Перрон")},
      [](const DayTripRow& t) {
        return QStringList{hm(t.departure),  t.nomer,      t.route,  t.infTransit,
                           hm(t.turnaround), hm(t.actual), t.status, QString::number(t.platform)};
      },
      this);
  auto* middle = new QHBoxLayout;
  DBGCruise = ui::listView(model_, QStringLiteral("DBGCruise"), this);
  // The delegate is parented to the list view, so it is destroyed with it.
  DBGCruise->setItemDelegate(new RowColours(model_, DBGCruise));
  middle->addWidget(DBGCruise, 3);

  GbInfo = new QGroupBox(this);
  GbInfo->setObjectName(QStringLiteral("GbInfo"));
  auto* info = new QVBoxLayout(GbInfo);
  // The labels are stacked in the order of this list; the object names follow.
  for (QLabel** l : {&LbFirst, &LbLast, &LbSold, &LbSeats, &LbBron, &LbKey, &LbMoved, &LbTickets}) {
    *l = new QLabel(GbInfo);
    info->addWidget(*l);
  }
  LbFirst->setObjectName(QStringLiteral("LbFirst"));
  LbLast->setObjectName(QStringLiteral("LbLast"));
  LbSold->setObjectName(QStringLiteral("LbSold"));
  LbSeats->setObjectName(QStringLiteral("LbSeats"));
  LbBron->setObjectName(QStringLiteral("LbBron"));
  LbKey->setObjectName(QStringLiteral("LbKey"));
  LbMoved->setObjectName(QStringLiteral("LbMoved"));
  LbTickets->setObjectName(QStringLiteral("LbTickets"));
  info->addWidget(
      new QLabel(QStringLiteral("F9-Пересадка Ctrl-F9-Информация о пересадке"), GbInfo));
  info->addStretch(1);
  middle->addWidget(GbInfo, 1);

  // The journal panel.
  GbJournal = new QGroupBox(QStringLiteral("Диспетчерский журнал"), this);
  GbJournal->setObjectName(QStringLiteral("GbJournal"));
  auto* j = new QGridLayout(GbJournal);
  LbJTrip = label(QStringLiteral("LbJTrip"), GbJournal);
  LbJRoute = label(QStringLiteral("LbJRoute"), GbJournal);
  LbJRoll = label(QStringLiteral("LbJRoll"), GbJournal);
  LbJDate = label(QStringLiteral("LbJDate"), GbJournal);
  EdMark = edit(QStringLiteral("EdMark"), GbJournal);
  EdMark->setReadOnly(true);
  // Seat counts take at most four digits, and DigitValidator admits digits only.
  EdSeat = edit(QStringLiteral("EdSeat"), GbJournal, 4);
  EdSeat->setValidator(new ui::DigitValidator(EdSeat));
  EdDopSeat = edit(QStringLiteral("EdDopSeat"), GbJournal, 4);
  EdDopSeat->setValidator(new ui::DigitValidator(EdDopSeat));
  EdCarrier = edit(QStringLiteral("EdCarrier"), GbJournal);
  EdCarrier->setReadOnly(true);
  EdNomerBus = edit(QStringLiteral("EdNomerBus"), GbJournal, 10);
  EdDriver = edit(QStringLiteral("EdDriver"), GbJournal, 60);
  EdBul = edit(QStringLiteral("EdBul"), GbJournal, 7);
  // r is the grid row. The first row holds the four labels, and each call of add() below fills one
  // row and moves r down.
  int r = 0;
  j->addWidget(LbJTrip, r, 0);
  j->addWidget(LbJRoute, r, 1);
  j->addWidget(LbJRoll, r, 2);
  j->addWidget(LbJDate, r++, 3);
  // The caption goes in column 0 and the widget spans columns 1 to 3 of the same row.
  auto add = [&](const QString& caption, QWidget* w) {
    j->addWidget(new QLabel(caption, GbJournal), r, 0);
    j->addWidget(w, r++, 1, 1, 3);
  };
  add(QStringLiteral("Марка автоб"), EdMark);
  add(QStringLiteral("Мест"), EdSeat);
  add(QStringLiteral("Доп мест"), EdDopSeat);
  add(QStringLiteral("Перевозчик"), EdCarrier);
  add(QStringLiteral("Гос номер"), EdNomerBus);
  add(QStringLiteral("ФИО Водителя"), EdDriver);
  add(QStringLiteral("БУЛ"), EdBul);
  // The key hint takes columns 0 to 2 of the next row, sharing it with LbBuffer in column 3; r
  // only moves on after LbBuffer.
  j->addWidget(
      new QLabel(QStringLiteral("Ctrl-F2 - Копировать  Ctrl-F3 - Загрузить Ctrl-F4 - Просмотр"),
                 GbJournal),
      r, 0, 1, 3);
  LbBuffer = label(QStringLiteral("LbBuffer"), GbJournal);
  j->addWidget(LbBuffer, r++, 3);

  LbReason = new QListWidget(this);
  LbReason->setObjectName(QStringLiteral("LbReason"));
  // One line per disruption reason, in the order DisruptionReasons gives them.
  for (const DisruptionReason& d : DisruptionReasons()) LbReason->addItem(d.line);

  GbReturn = new QGroupBox(QStringLiteral("РЕЙС ОТПРАВЛЕН ВЕРНУТЬ В ПРОДАЖУ  "), this);
  GbReturn->setObjectName(QStringLiteral("GbReturn"));
  auto* rl = new QHBoxLayout(GbReturn);
  BtYes = new QPushButton(QStringLiteral("ДА"), GbReturn);
  BtYes->setObjectName(QStringLiteral("BtYes"));
  BtNo = new QPushButton(QStringLiteral("НЕТ"), GbReturn);
  BtNo->setObjectName(QStringLiteral("BtNo"));
  rl->addWidget(BtYes);
  rl->addWidget(BtNo);
  rl->addWidget(new QLabel(QStringLiteral("УКАЖИТЕ КОД ВЕДОМОСТИ"), GbReturn));
  EdCode = edit(QStringLiteral("EdCode"), GbReturn, 20);
  rl->addWidget(EdCode);

  GbTransit = new QGroupBox(QStringLiteral("Прием транзита"), this);
  GbTransit->setObjectName(QStringLiteral("GbTransit"));
  auto* tl = new QHBoxLayout(GbTransit);
  EdTransit = edit(QStringLiteral("EdTransit"), GbTransit, 4);
  EdTransit->setValidator(new ui::DigitValidator(EdTransit));
  tl->addWidget(EdTransit);

  body()->addLayout(middle, 1);
  body()->addWidget(GbJournal, 1);
  body()->addWidget(LbReason);
  body()->addWidget(GbReturn);
  body()->addWidget(GbTransit);
  LbMessage = label(QStringLiteral("LbMessage"), this);
  body()->addWidget(LbMessage);
  // The message line's context menu: the link to another station's database.
  LbMessage->setContextMenuPolicy(Qt::ActionsContextMenu);
  AcConnect = new QAction(QStringLiteral("Подключиться к удаленной станции"), LbMessage);
  AcConnect->setObjectName(QStringLiteral("AcConnect"));
  AcDisconnect = new QAction(QStringLiteral("Отключиться от удаленной станции"), LbMessage);
  AcDisconnect->setObjectName(QStringLiteral("AcDisconnect"));
  LbMessage->addAction(AcConnect);
  LbMessage->addAction(AcDisconnect);
  connect(AcConnect, &QAction::triggered, this, [this] { connectRemote(); });
  connect(AcDisconnect, &QAction::triggered, this, [this] { disconnectRemote(); });
  // All four panels start hidden. acceptTransit shows GbTransit, and Delete on EdMark shows
  // LbReason.
  for (QWidget* w : {static_cast<QWidget*>(GbJournal), static_cast<QWidget*>(LbReason),
                     static_cast<QWidget*>(GbReturn), static_cast<QWidget*>(GbTransit)})
    w->hide();

  clock_ = new QTimer(this);
  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, [this] { DtCurTime->setTime(QTime::currentTime()); });
  clock_->start();

  // Fields and keys.
  const QString gridHint = QStringLiteral(
      "Enter-Выбор F1-Журнал F2-Блокировка F4-Транзит F6-Отправка F7-Информация F8-Загрузка "
      "F10-Выход Tab-ДЖ на завтра");
  auto& f = form();
  f.field(DtCruise, QStringLiteral("Укажите дату и нажмите Enter Ctrl-D Обновить"),
          [this] { return dateEntered(); })
      .field(EdRemoteNomer,
             QStringLiteral("Укажите номер рейса на удаленной автостанции и нажмите Enter"),
             [this] {
               // An empty remote trip number is refused on the message line and no read is made.
               if (EdRemoteNomer->text().trimmed().isEmpty()) {
                 say(QStringLiteral("Не указан номер рейса "));
                 return false;
               }
               // remote_ is set while this field is enabled, so reload filters by the typed
               // number.
               guard([this] { reload(); });
               form().focus(DBGCruise);
               return false;
             })
      .field(DBGCruise, gridHint, [this] { pick(); })
      .field(EdMark, QStringLiteral("Enter-Далее Del-Срыв рейса F2-Список марок ") + kJournalHint,
             [this] { form().focus(EdSeat); })
      .field(EdSeat, QStringLiteral("Enter-Далее F8-Назад F11-Доп места ") + kJournalHint,
             [this] {
               // Enter on the seat count posts the journal before moving on to the carrier.
               post();
               form().focus(EdCarrier);
             })
      .field(EdDopSeat, QStringLiteral("Enter-Записать ") + kJournalHint,
             [this] {
               // Works on st_, the statement the journal panel holds: it marks it open for sale
               // ("F", not null) and posts it. The return to the list follows even when the post
               // failed.
               guard([this] {
                 collect();
                 st_->closed = QStringLiteral("F");
                 st_->closedNull = false;
                 rules_.Post(*st_);
               });
               backToList();
             })
      .field(
          EdCarrier,
          QStringLiteral("Enter-Далее F2-Список F3-Автобусы F7-Записать F8-Назад ") + kJournalHint,
          [this] { carrierEntered(); })
      .field(EdNomerBus, QStringLiteral("Enter-Далее F8-Назад ") + kJournalHint,
             [this] { plateEntered(); })
      .field(EdDriver, QStringLiteral("Enter-Далее F8-Назад ") + kJournalHint,
             [this] { form().focus(EdBul); })
      .field(EdBul, QStringLiteral("F7-Записать F8-Назад ") + kJournalHint, [this] { post(); })
      .field(LbReason, QStringLiteral("Enter-Выбор причины F9-Назад F10-Выход"),
             [this] { reasonChosen(); })
      .field(BtYes, QStringLiteral("ДА-Вернуть в продажу"), [this] { returnYes(); })
      .field(BtNo, QStringLiteral("НЕТ"), [this] { backToList(); })
      .field(EdCode, QStringLiteral("Укажите код ведомости и нажмите Enter"),
             [this] { codeEntered(); })
      .field(EdTransit, QStringLiteral("Укажите к-во мест и нажмите Enter F9-Назад F10-Выход"),
             [this] { transitEntered(); });
  // The buttons answer a click as well as Enter.
  connect(BtYes, &QPushButton::clicked, this, [this] { returnYes(); });
  connect(BtNo, &QPushButton::clicked, this, [this] { backToList(); });

  // Unlike Enter on the date field, Ctrl-D takes the date as typed, with no one-day range check,
  // and leaves the focus where it is.
  f.key(
      Qt::CTRL | Qt::Key_D,
      [this] {
        date_ = DtCruise->date();
        guard([this] { reload(); });
      },
      DtCruise);
  // A key on the list is ignored while the list is empty, unless evenEmpty is set. F3, F5, Ctrl-T
  // and Ctrl-P work on an empty list.
  auto onGrid = [&](QKeyCombination k, std::function<void()> a, bool evenEmpty = false) {
    f.key(
        k,
        [this, a, evenEmpty] {
          if (!evenEmpty && model_->rows().empty()) return;
          a();
        },
        DBGCruise);
  };
  onGrid(Qt::Key_F1, [this] { journal(); });
  onGrid(Qt::Key_F2, [this] { toggleBlock(); });
  onGrid(
      Qt::Key_F3, [this] { form().focus(DtCruise); }, true);
  onGrid(Qt::Key_F4, [this] { acceptTransit(); });
  onGrid(
      Qt::Key_F5,
      [this] {
        // F5 asks for a time starting from 00:00 and moves to the first trip leaving at or after
        // it.
        QTime t(0, 0);
        if (base::messages().askTime(t)) goToTime(t);
      },
      true);
  onGrid(Qt::Key_F6, [this] { closeStatement(); });
  // Shift-F6 and Ctrl-Shift-F6 both preview and offer to mail; Ctrl-F6 only previews.
  onGrid(Qt::SHIFT | Qt::Key_F6, [this] { reprint(true); });
  onGrid(Qt::CTRL | Qt::SHIFT | Qt::Key_F6, [this] { reprint(true); });
  onGrid(Qt::CTRL | Qt::Key_F6, [this] { reprint(false); });
  onGrid(Qt::Key_F7, [this] { statementInfo(); });
  onGrid(Qt::Key_F8, [this] { salesLoad(); });
  onGrid(Qt::Key_F9, [this] { transfers(); });
  onGrid(Qt::CTRL | Qt::Key_F9, [this] { transferInfo(); });
  onGrid(Qt::Key_F11, [this] { reopen(); });
  onGrid(Qt::CTRL | Qt::Key_E, [this] { exporting::GridToExcel(DBGCruise); });
  onGrid(Qt::CTRL | Qt::Key_S, [this] { sortRows(); });
  onGrid(
      Qt::CTRL | Qt::Key_T, [this] { goToTime(QTime::currentTime()); }, true);
  onGrid(
      Qt::CTRL | Qt::Key_P, [this] { CbPrint->toggle(); }, true);
  // F10 on the list closes the journal panel if it is shown, otherwise the window.
  f.key(Qt::Key_F10, [this] {
    if (GbJournal->isVisible())
      backToList();
    else
      reject();
  });

  // The journal's own keys.
  for (QWidget* w : {static_cast<QWidget*>(EdMark), static_cast<QWidget*>(EdSeat),
                     static_cast<QWidget*>(EdDopSeat), static_cast<QWidget*>(EdCarrier),
                     static_cast<QWidget*>(EdNomerBus), static_cast<QWidget*>(EdDriver),
                     static_cast<QWidget*>(EdBul), static_cast<QWidget*>(LbReason),
                     static_cast<QWidget*>(BtYes), static_cast<QWidget*>(BtNo),
                     static_cast<QWidget*>(EdCode), static_cast<QWidget*>(EdTransit)}) {
    // Each journal widget gets the same keys: F9 and Esc return to the list, F10 closes the
    // window, and Ctrl-F2/F3/F4 copy, load and show the buffer.
    f.key(
        Qt::Key_F9, [this] { backToList(); }, w);
    f.key(
        Qt::Key_F10, [this] { reject(); }, w);
    f.key(
        Qt::CTRL | Qt::Key_F2, [this] { bufferCopy(); }, w);
    f.key(
        Qt::CTRL | Qt::Key_F3, [this] { bufferLoad(); }, w);
    f.key(
        Qt::CTRL | Qt::Key_F4, [this] { bufferShow(); }, w);
    f.escape([this] { backToList(); }, w);
  }
  // Delete on the bus model clears the statement's model, then refills the panel and opens the
  // reason list at its first line. The refill runs even after a database error.
  f.key(
      Qt::Key_Delete,
      [this] {
        guard([this] { rules_.ClearModel(*st_); });
        fillJournal();
        LbReason->show();
        LbReason->setCurrentRow(0);
        form().focus(LbReason);
      },
      EdMark);
  f.key(
      Qt::Key_F2, [this] { chooseModel({}); }, EdMark);
  // Each F8 steps back one journal field; F7 writes the journal from either the carrier field or
  // the БУЛ field.
  f.key(
      Qt::Key_F8, [this] { form().focus(EdMark); }, EdSeat);
  f.key(
      Qt::Key_F11, [this] { form().focus(EdDopSeat); }, EdSeat);
  f.key(
      Qt::Key_F2, [this] { chooseCarrier({}); }, EdCarrier);
  f.key(
      Qt::Key_F7, [this] { writeJournal(); }, EdCarrier);
  f.key(
      Qt::Key_F3, [this] { busList(true); }, EdCarrier);
  f.key(
      Qt::Key_F2, [this] { busList(false); }, EdNomerBus);
  f.key(
      Qt::Key_F8, [this] { form().focus(EdMark); }, EdCarrier);
  f.key(
      Qt::Key_F8, [this] { form().focus(EdCarrier); }, EdNomerBus);
  f.key(
      Qt::Key_F8, [this] { form().focus(EdNomerBus); }, EdDriver);
  f.key(
      Qt::Key_F7, [this] { writeJournal(); }, EdBul);
  f.key(
      Qt::Key_F8, [this] { form().focus(EdDriver); }, EdBul);

  // The window's eventFilter sees these journal widgets' events.
  for (QWidget* w : {static_cast<QWidget*>(EdMark), static_cast<QWidget*>(EdCarrier),
                     static_cast<QWidget*>(EdSeat), static_cast<QWidget*>(EdNomerBus),
                     static_cast<QWidget*>(EdDriver), static_cast<QWidget*>(EdCode)})
    w->installEventFilter(this);

  // The info panel follows the cursor of the list.
  connect(DBGCruise->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { showInfo(); });
  // Ticking "Билеты" rereads the list, so the recounted ticket numbers come with it.
  connect(CbTicket, &QCheckBox::toggled, this, [this] { guard([this] { reload(); }); });
  setInitialField(DBGCruise);
  resize(1000, 650);
  guard([this] { reload(); });
}

TFmCruise_Day::~TFmCruise_Day() = default;

// Runs f and turns a db::Error into a warning in the debug log plus a message box, returning
// false. Any other exception passes through. Callers use the result to stop before accepting or
// showing anything.
bool TFmCruise_Day::guard(const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const db::Error& e) {
    qWarning() << "day trips:" << e.text();
    base::messages().showMessage(e.text());
    return false;
  }
}

// The message line under the panels; it also shows the linked station's name.
void TFmCruise_Day::say(const QString& text) {
  LbMessage->setText(text);
}

// Null when the list has no current row.
const DayTripRow* TFmCruise_Day::currentTrip() const {
  return model_->row(ui::currentRow(DBGCruise));
}

// A writable pointer into the model's own row: edits change only the workstation's copy and are
// not redrawn until the model is reset, as closeStatement does.
DayTripRow* TFmCruise_Day::row() {
  return const_cast<DayTripRow*>(currentTrip());
}

// An index out of range, such as -1 on an empty list, clears the cursor and calls showInfo
// directly so the panel empties.
void TFmCruise_Day::selectRow(int index) {
  if (index < 0 || index >= int(model_->rows().size())) {
    DBGCruise->selectionModel()->clearCurrentIndex();
    showInfo();
    return;
  }
  DBGCruise->setCurrentIndex(model_->index(index, 0));
}

// The first row with this trip; no match leaves the cursor where it was.
void TFmCruise_Day::selectTrip(int trip) {
  const auto& rows = model_->rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].trip == trip) return selectRow(int(i));
}

// The remote trip number filters only while linked; after each read the cursor goes to the trip at
// the current time.
void TFmCruise_Day::reload() {
  const QString nomer = remote_ ? EdRemoteNomer->text() : QString();
  model_->setRows(rules_.Read(date_, nomer, CbTicket->isChecked()));
  goToTime(QTime::currentTime());
}

// No trip leaves at that time or later: the cursor rests on the last one.
void TFmCruise_Day::goToTime(const QTime& t) {
  // With 20 rows the index is capped at 19. On an empty list n - 1 is -1, so selectRow clears the
  // cursor.
  const int n = int(model_->rows().size());
  selectRow(std::min(DayTrips::FirstFrom(model_->rows(), t), n - 1));
}

// The row's cells changed in the workstation's copy only.
void TFmCruise_Day::showInfo() {
  // Each label is its caption plus the value; with no current trip, only the captions remain.
  const DayTripRow* t = currentTrip();
  auto set = [](QLabel* l, const QString& caption, const QString& v) { l->setText(caption + v); };
  set(LbFirst, QString(), t ? dm_.GetStationName(t->first) : QString());
  set(LbLast, QString(), t ? dm_.GetStationName(t->last) : QString());
  set(LbSold, QStringLiteral("Продано билетов "), t ? QString::number(t->sold) : QString());
  set(LbSeats, QStringLiteral("Мест "), t ? QString::number(t->seatsForSale) : QString());
  set(LbBron, QStringLiteral("Бронь "), t ? QString::number(t->booked) : QString());
  set(LbKey, QStringLiteral("Ведомость "), t ? QString::number(t->cruiseWork) : QString());
  set(LbMoved, QStringLiteral("Пересажено "), t ? QString::number(t->moved) : QString());
  // The counts recounted from the tickets themselves, while "Билеты" is ticked.
  LbTickets->setVisible(CbTicket->isChecked());
  set(LbTickets, QStringLiteral("Билеты: продано "),
      t ? QString::number(t->infSel) + QStringLiteral(" бронь ") + QString::number(t->infBron)
        : QString());
}

// The focus moves to the list only when it was read.
bool TFmCruise_Day::dateEntered() {
  // While linked the date field does nothing. A date more than one day from today is put back to
  // today and nothing is read, so only yesterday, today and tomorrow are accepted. Every path
  // returns false.
  if (remote_) return false;
  const QDate today = QDate::currentDate();
  if (std::abs(DtCruise->date().daysTo(today)) > 1) {
    DtCruise->setDate(today);
    return false;
  }
  date_ = DtCruise->date();
  guard([this] { reload(); });
  form().focus(DBGCruise);
  return false;
}

void TFmCruise_Day::pick() {
  // Enter on the list: the window is accepted only when Choose read the statement without a
  // database error, and ChooseStatement then returns it.
  const DayTripRow* t = currentTrip();
  if (!t) return;
  const int trip = t->trip;
  if (!guard([&] { chosen_ = rules_.Choose(trip, date_); })) return;
  accept();
}

// Both done and closeEvent unlink, so every way of closing the window brings the connection home.
void TFmCruise_Day::done(int r) {
  // Closing the window while linked brings the station connection home.
  if (remote_) disconnectRemote();
  ui::FormDialog::done(r);
}

void TFmCruise_Day::closeEvent(QCloseEvent* e) {
  if (remote_) disconnectRemote();
  ui::FormDialog::closeEvent(e);
}

// ----------------------------------------------------------------------- the trip operations

void TFmCruise_Day::toggleBlock() {
  DayTripRow* t = row();
  if (!t) return;
  const int trip = t->trip;
  guard([&] {
    // ToggleBlock asks through the callback. When it returns true the list is reread and the
    // cursor put back on the same trip, because reload moves it to the current time.
    if (rules_.ToggleBlock(trip, date_, [] {
          return base::messages().askYesNo(QStringLiteral(" Изменить статус ведомости "), true);
        })) {
      reload();
      selectTrip(trip);
    }
  });
}

void TFmCruise_Day::acceptTransit() {
  DayTripRow* t = row();
  if (!t) return;
  // An empty or "F" transit mark means the trip is not a transit, and nothing is created.
  if (t->transit.isEmpty() || t->transit == QStringLiteral("F")) {
    base::messages().showMessage(QStringLiteral("Данный рейс не является транзитным "));
    return;
  }
  const int trip = t->trip;
  // Makes sure the statement exists and remembers its seat count and the trip for transitEntered.
  if (!guard([&] { st_ = rules_.EnsureInstance(trip, date_); })) return;
  rememberedSeats_ = qint16(st_->seat);
  rememberedTrip_ = trip;
  rememberedStatus_ = t->status;
  EdTransit->clear();
  GbTransit->show();
  form().focus(EdTransit);
}

void TFmCruise_Day::transitEntered() {
  // An empty count does nothing and leaves the panel open.
  if (!st_ || EdTransit->text().trimmed().isEmpty()) return;
  const int n = EdTransit->text().trimmed().toInt();
  bool done = false;
  guard([&] { done = rules_.AcceptTransit(*st_, rememberedSeats_, n); });
  // The row's copy is marked only when AcceptTransit reports success and the cursor is still on
  // the remembered trip. The panel closes in every case past the first check.
  if (done)
    if (DayTripRow* t = row(); t && t->trip == rememberedTrip_) {
      t->infTransit = QStringLiteral("ТРАНЗИТ");
      t->seat = st_->seat;
    }
  GbTransit->hide();
  form().focus(DBGCruise);
}

void TFmCruise_Day::present(const exporting::Report& r) {
  // Ticked: a preview window. Not ticked: a direct print through printNow, or nothing when that
  // hook is empty.
  if (CbPrint->isChecked())
    exporting::showReport(r, this);
  else if (printNow)
    printNow(r);
}

void TFmCruise_Day::closeStatement() {
  DayTripRow* t = row();
  if (!t) return;
  // The trip and number are copied first because the row pointer is looked up again after Close.
  // The questions are callbacks that Close asks as it goes.
  const int trip = t->trip;
  const QString nomer = t->nomer;
  CloseQuestions q;
  q.printWithoutTickets = [] {
    return base::messages().askYesNo(QStringLiteral("Печатать ведомость "), false);
  };
  q.printBaggage = [] {
    return base::messages().askYesNo(QStringLiteral("Имеется ведомость доп багажа. Печатать "),
                                     false);
  };
  q.success = [] {
    return base::messages().askYesNo(QStringLiteral("Успешное завершение "), true);
  };
  q.printStatement = [this](const StatementPrint& p) { present(StatementReport(p)); };
  q.printBaggageStatement = [this](const BaggagePrint& p) { present(BaggageReport(p)); };
  q.note = [this](const QString& text) { say(text); };
  QTime actual;
  CloseResult result = CloseResult::Refused;
  guard([&] { result = rules_.Close(trip, nomer, date_, q, &actual); });
  // A database error leaves result at Refused, so the row is left as it was.
  if (result == CloseResult::Refused) return;
  // The row's copy: closed for sale with its departure time; departed on success.
  if (DayTripRow* r = row(); r && r->trip == trip) {
    r->actual = actual;
    // Reopened leaves the statement open ("F"). Departed and any other accepted result close it
    // ("T"), and only Departed also sets the status to РО.
    r->closed = result == CloseResult::Reopened ? QStringLiteral("F") : QStringLiteral("T");
    if (result == CloseResult::Departed) r->status = kDeparted;
    const int index = ui::currentRow(DBGCruise);
    // The rows are set again only to reset the model, so the list redraws the new colours; the
    // cursor is then put back by index.
    auto rows = model_->rows();
    model_->setRows(std::move(rows));
    selectRow(index);
  }
}

void TFmCruise_Day::reprint(bool send) {
  const DayTripRow* t = currentTrip();
  // Only a departed statement is printed again.
  if (!t || t->status.trimmed() != kDeparted) return;
  const int trip = t->trip;
  const QString nomer = t->nomer;
  std::optional<StatementPrint> p;
  if (!guard([&] {
        if (const auto s = rules_.Find(trip, date_)) p = rules_.PrintData(*s, dm_.CashierName);
      }) ||
      !p)
    return;
  if (!send) {
    exporting::showReport(StatementReport(*p), this);
    return;
  }
  // The second variant of the statement is what is previewed, saved and mailed.
  const exporting::Report second = StatementReport(*p, true);
  exporting::showReport(second, this);
  if (!base::messages().askYesNo(QStringLiteral("Отправить ведомость "), false)) return;
  const QString name = dm_.QSetting.str("S_FNAME").trimmed();
  if (name.isEmpty()) {
    base::messages().showMessage(QStringLiteral(" Отсутствует имя файла "));
    return;
  }
  // The layer of reports writes PDF: the file named by the settings gets the statement as a
  // PDF document, in the export folder when the name has no folder of its own.
  const QString path =
      QFileInfo(name).isAbsolute() ? name : QDir(exporting::exportFolder()).filePath(name);
  // The folder is made first. When the PDF did not appear, no mail is sent; the subject is "Рейс
  // <number> Дата dd.MM.yyyy".
  QDir().mkpath(QFileInfo(path).absolutePath());
  second.savePdf(path);
  if (!QFileInfo::exists(path)) return;
  exporting::SendFileByMail(mail, path, dm_.QSetting.str("S_TO").trimmed(),
                            QStringLiteral("Рейс ") + nomer + QStringLiteral(" Дата ") +
                                date_.toString(QStringLiteral("dd.MM.yyyy")));
}

void TFmCruise_Day::statementInfo() {
  const DayTripRow* t = currentTrip();
  if (!t) return;
  const int trip = t->trip;
  // The caption reads "hh:mm number route". The statement is created if missing, and its key opens
  // the statement-info window modally.
  const QString caption =
      hm(t->departure) + QLatin1Char(' ') + t->nomer + QLatin1Char(' ') + t->route;
  int key = 0;
  if (!guard([&] { key = rules_.EnsureInstance(trip, date_).key; })) return;
  trips::TFmInfCruise_Work w(rules_.db(), key, caption, this);
  w.exec();
}

void TFmCruise_Day::salesLoad() {
  const DayTripRow* t = currentTrip();
  if (!t) return;
  const int trip = t->trip;
  QString text;
  // The load text is shown only when it was read without error.
  if (guard([&] { text = rules_.SalesLoad(trip, date_); })) base::messages().showMessage(text);
}

void TFmCruise_Day::transfers() {
  const DayTripRow* t = currentTrip();
  if (!t || !onTransfers) return;
  const int trip = t->trip;
  onTransfers(dm_, t->nomer, date_, this);
  // After the transfer window closes, the moved count of the row's copy is reread if the cursor is
  // still on the same trip; a trip with no statement (key 0) counts 0.
  if (DayTripRow* r = row(); r && r->trip == trip)
    guard([&] { r->moved = r->cruiseWork > 0 ? rules_.MovedCount(r->cruiseWork) : 0; });
  showInfo();
}

void TFmCruise_Day::transferInfo() {
  const DayTripRow* t = currentTrip();
  if (!t) return;
  // Relies on the row's moved count, which transfers() refreshes after each visit to the transfer
  // window.
  if (t->moved == 0) {
    base::messages().showMessage(QStringLiteral(" Отсутствует информация "));
    return;
  }
  if (onTransferInfo) onTransferInfo(dm_, t->cruiseWork, this);
}

void TFmCruise_Day::reopen() {
  const DayTripRow* t = currentTrip();
  if (!t) return;
  const int trip = t->trip;
  // The list is not reread afterwards.
  guard([&] { rules_.Reopen(trip, date_); });
}

void TFmCruise_Day::sortRows() {
  if (!base::messages().askYesNo(QStringLiteral("Производить сортировку "), false)) return;
  auto rows = model_->rows();
  // A stable sort: trips leaving at the same time keep their order. Only the workstation's copy is
  // sorted, and the cursor goes to the first row.
  std::stable_sort(rows.begin(), rows.end(), [](const DayTripRow& a, const DayTripRow& b) {
    return a.departure < b.departure;
  });
  model_->setRows(std::move(rows));
  selectRow(0);
  base::messages().showMessage(QStringLiteral(" Готово "));
}

// -------------------------------------------------------------------------- the remote link

void TFmCruise_Day::connectRemote() {
  if (!base::messages().askYesNo(QStringLiteral("Подключиться к удаленной станции "), false))
    return;
  const desk::RemoteStation c = desk::ChooseRemoteStation(dm_);
  // Code 0 is the empty choice; a failed link leaves the window unlinked.
  if (c.code == 0) return;
  if (!dm_.LinkRemoteStation(c.location)) {
    remote_ = 0;
    return;
  }
  remote_ = c.code;
  // The other station's lists: its models, carriers and journal are read where they are used.
  model_->clear();
  st_.reset();
  showInfo();
  EdRemoteNomer->setEnabled(true);
  form().focus(EdRemoteNomer);
  say(c.name);
}

void TFmCruise_Day::disconnectRemote() {
  // An error while unlinking is shown, but the window is treated as unlinked anyway; the home list
  // is reread only while the window is shown.
  if (!remote_) return;
  try {
    dm_.UnlinkRemoteStation();
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  remote_ = 0;
  st_.reset();
  EdRemoteNomer->setEnabled(false);
  say({});
  if (isVisible()) guard([this] { reload(); });
}

// ------------------------------------------------------------------------------ the openers

ChosenStatement ChooseStatement(desk::TDmSt& dm, QWidget* parent) {
  // Modal at (0, 40); an empty ChosenStatement when the window was not accepted.
  TFmCruise_Day w(dm, parent);
  w.move(0, 40);
  if (w.exec() != QDialog::Accepted) return {};
  return w.chosen();
}

void ShowDayTrips(desk::TDmSt& dm, QWidget* parent) {
  // The same window with its result ignored: the list is for viewing and the keys' operations.
  TFmCruise_Day w(dm, parent);
  w.move(0, 40);
  w.exec();
}

}  // namespace dispatch
