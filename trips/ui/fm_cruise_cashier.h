#pragma once
// "Список рейсов": the cashier's trip information (first and second menu, item 6). Three
// panels over the rules of trips/trip_info.h: every trip with its period (searched by route,
// carrier or number), the trips that reach a chosen destination on a chosen date with their
// prices and free seats, and the stops of one trip with fares and distances from a "from"
// station the cashier may move (F8). F2 in a list prints it through the report layer
// (preview, printer, PDF). Read-only: nothing here writes to the database. Database errors are
// shown and leave the window open.

#include <QDate>
#include <functional>
#include <optional>
#include <utility>

#include "trips/trip_info.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTimeEdit;

namespace exporting {
class Report;
}

namespace trips {

class TFmCruise_Cashier : public ui::FormDialog {
  Q_OBJECT

 public:
  // db: the station database; today: the desk's working date.
  TFmCruise_Cashier(db::Database& db, const QDate& today = QDate::currentDate(),
                    QWidget* parent = nullptr);

  // The station picker: the chosen station's code and name, or nothing. Given the letter the
  // cashier typed (empty for F2). By default a list of the stations whose name starts with it.
  using StationChooser = std::function<std::optional<std::pair<int, QString>>(const QString&)>;
  StationChooser chooseStation;

  // The reports F2 prints, as the lists show them now.
  exporting::Report tripListReport() const;
  exporting::Report destinationReport() const;
  exporting::Report timetableReport() const;

  const std::vector<TripInfo>& trips() const { return tripsModel_->rows(); }
  const std::vector<DestinationTrip>& destinationTrips() const { return destModel_->rows(); }
  const std::vector<StopInfo>& stops() const { return stopsModel_->rows(); }
  int fromStation() const { return from_; }

  QComboBox* CbFind;
  QLineEdit* EdFName;
  QCheckBox* ChOtm;
  QLineEdit* EdPeriod;
  QComboBox* cbStation;
  QLineEdit* EdStation;
  QDateEdit* DtCruise;
  QCheckBox* ChTime;
  QTimeEdit* DtF;
  QTimeEdit* DtF1;
  QLabel* LSt_Tarif;
  QPushButton* BtAll;
  QPushButton* BtPrint;
  QGroupBox* GbMain;
  QTableView* DBGCruise;
  QListWidget* LbDates;
  QGroupBox* GbCruise_St;
  QTableView* DBGCruise_St;
  QGroupBox* GbCruise_Time;
  QLabel* LCruise;
  QTableView* DBGCruise_Time;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Opener { Trips, Destination };

  void buildUi();
  void declareFields();
  template <class F>
  bool guarded(F&& f);
  void selectTrips();
  void showCurrentTrip();
  void selectDestination(bool all);
  void openTimetable(Opener opener);
  void reopenTimetable();
  void makeFromStation();
  void backToTrips();
  void closeTimetable();
  void pickStation(const QString& seed);
  void toggleStationKind();
  void findByTime();
  void openDayTimetable();
  void openStatement();
  bool groupMode() const;

  db::Database& db_;
  QDate today_;
  int home_ = 0;
  QString homeName_;
  int from_ = 0;
  QString fromName_;
  int destination_ = 0;
  bool destinationChosen_ = false;
  // The timetable's trip, its type, date and the list that opened it.
  int ttTrip_ = 0;
  QString ttVid_;
  QString ttTitle_;
  QDate ttDate_;
  Opener opener_ = Opener::Trips;

  ui::RowsModelOf<TripInfo>* tripsModel_;
  ui::RowsModelOf<DestinationTrip>* destModel_;
  ui::RowsModelOf<StopInfo>* stopsModel_;
};

// Opens the window modally (menus); with a chooser, the destination is picked with it (the
// station directory) instead of the window's own list of names.
void ShowCruiseList(db::Database& db, QWidget* parent = nullptr,
                    const TFmCruise_Cashier::StationChooser& chooser = {});

}  // namespace trips
