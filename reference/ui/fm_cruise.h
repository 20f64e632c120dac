#pragma once
// "Список рейсов": the trip directory, opened to pick a trip (ChooseCruise: a double click
// takes it, F10 leaves with none) or on one trip (ShowCruiseDirectory). The search field
// finds trips by route name or trip number; "Активные" hides cancelled trips; the group panel
// narrows the list to a carrier or a last stop. For the current trip the window shows its
// cancelled and additional dates, standing reservations, dated rate rows, seat ranges and the
// seats they open for sale ("Рейс"), its stops with times ("Время"), and its statements
// ("Список ведомостей", with the trips that have none).
//
// The changes kept here: dates (F7 add, F8 delete, F9 delete all), a stop's times (Enter on
// a time cell), next-day marks, stop reservations, a distance (Enter on its cell, or a digit
// typed there opens "Расстояние между остановками"), the last stop, stations added to the
// line (Enter in the station list: after the current stop; F1: as the first stop; a letter
// typed in the stop grid's station column starts the station search), rate rows (from their
// menu or typed in place), the bus and the baggage unit, the trip marks (Ctrl+D, "Снять все
// отметки") and deleting trips without statements; each is the administrator's, committed at
// once, and a date taken away from a statement with tickets is refused with the statement
// named (reference/trip_directory.h). Database errors are shown and leave the window open.
//
// A double click on a stop shows its station in the station directory; F2 in the station
// search opens the directory to find or add one.
//
// "Проверка" on the stops page shows the trip's line as STAY links it: where it begins and
// ends ("Все": every stop), with the counts named when the line does not have exactly one
// first and one last stop.
//
// A window opened on one trip keeps to it until "Активные" or a grouping is used: those read
// the whole list by the search text, so that the trip can be compared with its neighbours.

#include <QDate>
#include <functional>
#include <optional>

#include "desk/dmst.h"
#include "reference/trip_directory.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace reference {

struct ChosenCruise {
  int key = 0;
  QString nomer;
};

// The trip list with its look: a transit trip in bold, one with a tariff calculation kind in
// green (kind 2 also in italics), a marked one in red, a seasonal one on yellow, the current
// one underlined.
class TripRowsModel : public ui::RowsModelOf<TripDirRow> {
 public:
  using RowsModelOf::RowsModelOf;
  QVariant data(const QModelIndex& index, int role) const override;
  void setCurrent(int row);

 private:
  int current_ = -1;
};

// A trip's dated rate rows: closed rows in green; the four rates typed in place, each handed
// to `edit` (the row, the rate, the text typed).
class RateRowsModel : public ui::RowsModelOf<RateRow> {
 public:
  using RowsModelOf::RowsModelOf;
  std::function<void(int row, Rate rate, const QString& text)> edit;
  // The rate of a column, none for the unit and date columns.
  static std::optional<Rate> rateAt(int column);
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
};

class TFmCruise : public ui::FormDialog {
  Q_OBJECT

 public:
  // trip > 0: the window shows that trip alone.
  explicit TFmCruise(desk::TDmSt& dm, int trip = 0, QWidget* parent = nullptr,
                     const QDate& today = QDate::currentDate());

  std::optional<TripDirRow> chosen;
  // A double click on a statement opens it in the sale statements window, which belongs to
  // the sale; the program sets this once that window exists (unset: nothing happens).
  static inline std::function<void(int statement, QWidget* parent)> openStatement;
  const std::vector<TripDirRow>& trips() const { return tripsModel_->rows(); }
  const TripDirRow* current() const;
  const std::vector<DopRow>& cancelledDates() const { return offModel_->rows(); }
  const std::vector<DopRow>& additionalDates() const { return addModel_->rows(); }
  const std::vector<DopRow>& reservations() const { return bronModel_->rows(); }
  const std::vector<RateRow>& rateRows() const { return procModel_->rows(); }
  const std::vector<StopRow>& stops() const { return stopsModel_->rows(); }
  const std::vector<StatementRow>& statements() const { return workModel_->rows(); }
  const std::vector<UnscheduledTrip>& unscheduled() const { return noWorkModel_->rows(); }
  const std::vector<SeatRange>& seatRanges() const { return seatModel_->rows(); }
  const std::vector<LineRow>& lineRows() const { return lineModel_->rows(); }
  // The tariff date T: today, or the date field when "Тариф на" shows its second item.
  QDate tariffDate() const;

  QLineEdit* EdFind;
  QCheckBox* ChActive;  // "Активные"
  QCheckBox* ChGroup;   // "Группировать"
  QCheckBox* ChInfo;    // "Информация"
  QTabWidget* PgGroup;
  QCheckBox* ChCarrier;  // "Перевозчики"
  QLineEdit* EdCarrier;
  QTableView* DBGCarrier;
  QCheckBox* ChStation;  // "Станции назначения"
  QTableView* DBGStation;
  QTableView* DBGCruise;
  QLabel* LbRoute;
  QLabel* LbBegin;            // the trip's first day
  QLabel* LbEnd;              // its last day
  QLabel* LbBus;              // the bus assigned to it
  QLabel* LbVidPeriod;        // the period kind
  QLabel* LbSeason;           // the season of a seasonal trip
  QPushButton* BtClearMarks;  // "Снять все отметки"
  QPushButton* BtExcel;       // "В Excel"
  QPushButton* BtPrint;       // "F8-Печать", beside the list
  QComboBox* CbTariff;        // "Тариф на": "Текущую дату" or the date field
  QPushButton* BtTariff;      // "Тариф на": the stops' fares read again
  QTabWidget* PgCruise;
  QTableView* DBGDateOff;  // cancelled dates
  QTableView* DBGDateAdd;  // additional dates
  QTableView* DBGBron;
  QTableView* DBGProc;
  QTableView* DBGSeat;
  QTableView* DBGCruiseOne;  // the current trip's own row: F5 and F6 move the list on and back
  QPushButton* BtSeats;      // "Выполнить"
  QListWidget* LbSeats;
  QLabel* LbSeatCount;
  QListWidget* LbDates;  // listed dates of a dates-kind trip
  QDateEdit* DtListed;
  QTableView* DBGTime;    // stops
  QLineEdit* EdStation;   // the station search of the stops page
  QLineEdit* EdChildren;  // the next station of the current stop; a double click makes it last
  QTableView* DBGStationList;
  QCheckBox* ChOnlyStations;  // "Добавлять только станции"
  QCheckBox* ChShortStay;     // "Стоянка < 60 мин": the stay is typed as minutes
  QPushButton* BtReserves;    // "Получить" of "Резервы"
  QCheckBox* ChToStation;     // "До станции"
  QListWidget* LbReserves;
  QTableView* DBGTarifLen;  // tariff per kilometre by date
  QPushButton* BtCheck;     // "Проверка": shows or hides the panel below
  QGroupBox* GbCheck;       // "Дополнительно"
  QCheckBox* ChAll;         // "Все"
  QTableView* DBGCheck;
  QLabel* LbCheck;      // the counts of a broken line, empty on a sound one
  QPushButton* BtWork;  // "Получить информацию."
  QTableView* DBGWork;
  QCheckBox* ChBefore;  // "До указанной даты"
  QDateEdit* DtBefore;
  QPushButton* BtNoWork;        // "Отбор рейсов без ведомостей"
  QPushButton* BtNoWorkDelete;  // "Удадить выбранные рейсы"
  QPushButton* BtWorkExcel;     // "В Excel список ведомостей"
  QPushButton* BtNoWorkExcel;   // "Список рейсов без ведомостей в Excel"
  QDateEdit* DtTariff;          // "Тариф на": the date of the stops' fares
  QTableView* DBGNoWork;
  QMenu* PmCruise;
  QMenu* PmProc;
  QMenu* PmTime;

  // Reads the trip list by the search text and groupings; a window opened on one trip reads
  // that trip alone unless `whole` (the groupings and "Активные" read the whole list).
  void reload(bool whole = false);
  // Ctrl+D: the marks of every trip cleared by the database, after the question.
  void clearBase();
  // "Проверка": the panel shown (and read) or hidden.
  void toggleCheck();
  void readCheck();
  // F8 or "F8-Печать": the list printed with the station's rates of each trip type for the
  // tariff date. "Отчет для таможни" (customs) first reads the list again with the
  // international trips that start here, unordered, and prints what it then shows.
  void print(bool customs = false);
  // F7 of the trip list with a time.
  void findByTime(const QTime& t);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void buildPages();
  void buildMenus();
  void declareForm();
  void currentChanged();
  void readDetails();
  void reloadKeeping(int trip);
  void choose();
  bool mayEdit(const QString& what);
  // A change of the current trip, committed by the rules; its refusal or error shown.
  void dateAction(DopKind kind, bool all);
  void addDate(DopKind kind);
  void editStopCell();
  void readStops();
  void readListedDates();
  void saveListedDates();
  void deleteUnscheduled();
  void deleteAllUnscheduled();
  void readUnscheduled();
  void readStationList(bool prefix);
  void addStop(bool first);
  void stationTyped();
  // A digit typed in the distance column: the distance dialog starting with it.
  void typeDistance(const QString& digit);
  // A rate typed in place in the rate rows: stored (blank clears it) by the administrator.
  void editRate(int row, Rate rate, const QString& text);
  void groupExport(QCheckBox* grouping, QTableView* view);
  // F5/F6 of the trip's own row: the list's next or previous trip becomes current.
  void stepTrip(int by);
  template <class F>
  void guarded(F&& f);

  desk::TDmSt& dm_;
  TripDirectory rules_;
  int only_ = 0;
  QDate today_;
  TripRowsModel* tripsModel_;
  TripRowsModel* oneModel_;
  ui::RowsModelOf<CarrierGroup>* carrierModel_;
  ui::RowsModelOf<StationGroup>* stationModel_;
  ui::RowsModelOf<DopRow>* offModel_;
  ui::RowsModelOf<DopRow>* addModel_;
  ui::RowsModelOf<DopRow>* bronModel_;
  RateRowsModel* procModel_;
  ui::RowsModelOf<SeatRange>* seatModel_;
  ui::RowsModelOf<StopRow>* stopsModel_;
  ui::RowsModelOf<StationGroup>* stationListModel_;
  ui::RowsModelOf<std::pair<QDate, double>>* tarifLenModel_;
  ui::RowsModelOf<StatementRow>* workModel_;
  ui::RowsModelOf<UnscheduledTrip>* noWorkModel_;
  ui::RowsModelOf<LineRow>* lineModel_;
};

// Opens the directory for choosing: the chosen trip, or key 0.
ChosenCruise ChooseCruise(desk::TDmSt& dm, QWidget* parent = nullptr);
// Opens the directory on one trip (the whole list for 0 or less): the trip card.
void ShowCruiseDirectory(desk::TDmSt& dm, int trip, QWidget* parent = nullptr);

}  // namespace reference
