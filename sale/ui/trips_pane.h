#pragma once
// The sale window's trip list: the trips of the chosen date and destination (to every
// destination in group mode) with the route, arrival, additional places and bookings of the
// row under the cursor, and the statement and trip of the trip chosen. Enter asks the window to
// choose the trip; the buy-out (F5) and the booking information (F6) come with the bookings.

#include <QDate>
#include <utility>
#include <vector>

#include "sale/ui/sale_pane.h"
#include "ui/rowsmodel.h"

class QTableView;

namespace sale {

class TripsPane : public SalePane {
  Q_OBJECT

 public:
  TripsPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  void declare() override;

  // Shows the list the rules read (SaleFlow::tripList), the first row current, and focuses it.
  void showList(const QDate& today);
  // The row under the cursor; -1 when none.
  int currentRow() const;
  // The chosen trip's departure, statement and trip; the list is put away.
  void showChosen();
  void reset();

  QTableView* DBGRet_Cruise_St = nullptr;
  QLabel* LRoute = nullptr;
  QLabel* LTimeArr = nullptr;
  QLabel* LDopSeat = nullptr;
  QLabel* LBron = nullptr;
  QLabel* LBronFrom = nullptr;
  QLabel* LBronTo = nullptr;
  QLabel* LCruiseWork = nullptr;
  QLabel* LCruise = nullptr;
  QLabel* EdInfTime = nullptr;

 signals:
  void tripChosen(int row);
  // F5: a buy-out on the trip of this row; F6: the booking information.
  void buyOutRequested(int row);
  void bookingInfoRequested(int row);
  void counterClearRequested();

 private:
  void showTripInfo(int row);
  // Shows each caption with its value, hides both while the value is empty.
  void syncCaptions();

  std::vector<std::pair<QLabel*, QLabel*>> captions_;  // caption, value

  ui::RowsModelOf<TripRow>* trips_ = nullptr;
  QDate today_;  // the price column depends on it
};

}  // namespace sale
