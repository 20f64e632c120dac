#pragma once
// "Маршруты": the route directory, opened to pick a route (ChooseRoute) or on one route
// (ShowRoute). The search field lists the routes whose names begin with the typed text (or,
// F5, contain it); Enter or a double click on a route takes it. For the current route the
// window shows its trips, its buses and its dated rate rows. The only edits are the fee rates
// of the route and of its rate rows (values, units, a new row, closing and reopening, delete),
// each the administrator's. Database errors are shown and leave the window open.

#include <optional>

#include "desk/dmst.h"
#include "reference/routes.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;

namespace reference {

// The chosen route: key 0 and an empty name when none was chosen.
struct ChosenRoute {
  int key = 0;
  QString name;
  int nomerMnst = 0;
};

class TFmRoute : public ui::FormDialog {
  Q_OBJECT

 public:
  // route: 0 for the whole directory, else the window shows that route alone.
  explicit TFmRoute(desk::TDmSt& dm, int route = 0, QWidget* parent = nullptr);

  std::optional<RouteRow> chosen;
  const std::vector<RouteRow>& routes() const { return routesModel_->rows(); }
  const std::vector<RateRow>& rateRows() const { return ratesModel_->rows(); }
  const std::vector<RouteBus>& buses() const { return busesModel_->rows(); }
  const std::vector<RouteTrip>& trips() const { return tripsModel_->rows(); }
  const RouteRow* current() const;

  QLineEdit* EdFind;
  QCheckBox* ChNumber;   // "Только с номерами"
  QCheckBox* ChCurrent;  // "Только текущая"
  QLineEdit* EdNomer_Mnst;
  QLineEdit* EdStation;  // a station's database location; empty: every working station
  QTableView* DBGRoute;
  QTableView* DBGCruise;
  QTabWidget* PgInf;
  QTableView* DBGBus;
  QTableView* DBGProc;
  QMenu* PmRoute;  // the route list's context menu
  QMenu* PmProc;   // the rate rows' context menu

  // Reads the list of the search field ("contains" unless prefix).
  void reload(bool prefix = false);
  // "Удалить код на автостанциях": the current route's register number taken off the routes
  // of the station in EdStation, or of every working station.
  void removeNumberAtStations();

 private:
  void buildUi();
  void currentChanged();
  void choose();
  void reloadKeeping(int route);
  const RateRow* currentRate() const;
  void rateRowAction(const std::function<RowChange(db::Database&, int)>& change,
                     const QString& what);

  desk::TDmSt& dm_;
  Routes rules_;
  int only_ = 0;
  ui::RowsModelOf<RouteRow>* routesModel_;
  ui::RowsModelOf<RouteTrip>* tripsModel_;
  ui::RowsModelOf<RouteBus>* busesModel_;
  ui::RowsModelOf<RateRow>* ratesModel_;
};

// Opens the directory for choosing.
ChosenRoute ChooseRoute(desk::TDmSt& dm, QWidget* parent = nullptr);
// Opens the directory on one route.
void ShowRoute(desk::TDmSt& dm, int route, QWidget* parent = nullptr);

}  // namespace reference
