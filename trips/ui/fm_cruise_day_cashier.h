#pragma once
// "Текущее расписание": today's trips from this station that run today, and, on Enter, the
// stops of one of them with the fares from here (trips/trip_info.h). F9 in the stops goes
// back to the trips; F10 closes. Read-only; the lists are read on demand, never refreshed
// behind the cashier's back.

#include <QDate>

#include "trips/statement_info.h"
#include "trips/trip_info.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QTableView;

namespace trips {

class TFmCruise_Day_Cashier : public ui::FormDialog {
  Q_OBJECT

 public:
  // station: this station (SETTING.STATION); today: the desk's working date.
  TFmCruise_Day_Cashier(db::Database& db, int station, const QDate& today = QDate::currentDate(),
                        QWidget* parent = nullptr);

  const std::vector<DayTrip>& trips() const { return tripsModel_->rows(); }
  const std::vector<StopInfo>& stops() const { return stopsModel_->rows(); }

  QDateEdit* DtDay;
  QLabel* LbFirstLast;
  QTableView* DBGCruise;
  QGroupBox* GbStops;
  QLabel* LbStation;
  QTableView* DBGStops;

 private:
  void showEnds();
  void openStops();
  void closeStops();

  db::Database& db_;
  int station_;
  QDate today_;
  ui::RowsModelOf<DayTrip>* tripsModel_;
  ui::RowsModelOf<StopInfo>* stopsModel_;
};

}  // namespace trips
