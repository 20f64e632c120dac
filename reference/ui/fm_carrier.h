#pragma once
// "Перевозчики": the carrier directory, opened to pick a carrier (ChooseCarrier). The search
// field lists the carriers whose names begin with the typed text (or, F5, contain it); Enter
// or a double click takes the carrier, Esc leaves without one. For the carrier under the
// cursor the window shows its details, its trips (those running today, or all), its buses
// with their routes and its rates by trip kind, which the administrator changes from the
// rates' context menu (values, units, closing and reopening, delete). Database errors are
// shown and leave the window open.

#include <QDate>
#include <optional>

#include "desk/dmst.h"
#include "reference/buses.h"
#include "reference/carriers.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;

namespace reference {

struct ChosenCarrier {
  int key = 0;  // 0 when none was chosen
  QString name;
  int kodRep = 0;
};

class TFmCarrier : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmCarrier(desk::TDmSt& dm, const QDate& today = QDate::currentDate(),
                      QWidget* parent = nullptr);

  std::optional<CarrierRow> chosen;
  const std::vector<CarrierRow>& carriers() const { return carriersModel_->rows(); }
  const std::vector<CarrierTrip>& trips() const { return tripsModel_->rows(); }
  const std::vector<CarrierBus>& buses() const { return busesModel_->rows(); }
  const std::vector<BusRoute>& busRoutes() const { return busRoutesModel_->rows(); }
  const std::vector<RateRow>& rateRows() const { return ratesModel_->rows(); }
  const CarrierRow* current() const;

  QLineEdit* EdFind;
  QTableView* DBGCarrier;
  QTabWidget* PgCarrier;
  QLabel* LInf;          // the carrier's details
  QCheckBox* ChVCruise;  // "Рейсы": trips read as the cursor moves
  QCheckBox* ChAll;      // "Все рейсы"
  QTableView* DBGCruise;
  QTableView* DBGBus;
  QTableView* DBGRouteBus;
  QTableView* DBGProc;
  QMenu* PmProc;

  void reload(bool prefix = false);
  void readTrips();

 protected:
  // A letter typed in the list goes on in the search field.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void currentChanged();
  void busChanged();
  void readRates();
  const RateRow* currentRate() const;
  void rowChange(const std::function<RowChange(db::Database&, int)>& change);

  desk::TDmSt& dm_;
  Carriers rules_;
  Buses buses_;
  QDate today_;
  ui::RowsModelOf<CarrierRow>* carriersModel_;
  ui::RowsModelOf<CarrierTrip>* tripsModel_;
  ui::RowsModelOf<CarrierBus>* busesModel_;
  ui::RowsModelOf<BusRoute>* busRoutesModel_;
  ui::RowsModelOf<RateRow>* ratesModel_;
};

ChosenCarrier ChooseCarrier(desk::TDmSt& dm, QWidget* parent = nullptr);

}  // namespace reference
