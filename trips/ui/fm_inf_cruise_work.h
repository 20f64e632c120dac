#pragma once
// "Информация по ведомости": who travels on one trip instance — its seats with their
// destinations ("По местам") beside the count of passengers for each destination ("По
// станциям"), both from trips/statement_info.h. Enter moves between the two lists; F10
// closes. Read-only.

#include "trips/statement_info.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QLabel;
class QTableView;

namespace trips {

class TFmInfCruise_Work : public ui::FormDialog {
  Q_OBJECT

 public:
  // caption: what the cashier sees of the instance (trip number, date, route).
  TFmInfCruise_Work(db::Database& db, int cruiseWork, const QString& caption,
                    QWidget* parent = nullptr);

  const std::vector<StatementSeat>& seats() const { return seatsModel_->rows(); }
  const std::vector<StatementDestination>& destinations() const { return destModel_->rows(); }

  QLabel* LbCaption;
  QTableView* DBGSeat;
  QTableView* DBGStation;

 private:
  ui::RowsModelOf<StatementSeat>* seatsModel_;
  ui::RowsModelOf<StatementDestination>* destModel_;
};

}  // namespace trips
