#pragma once
// The sale window's destination pane: the departure station, the destination typed and chosen
// from the stations whose name starts with it (or the group of stations, F6), the date moved
// with the arrows, and the earliest departure time. Enter on the time asks the window for the
// trip list.

#include <QDate>
#include <QTime>
#include <functional>
#include <optional>
#include <utility>

#include "sale/ui/sale_pane.h"
#include "ui/rowsmodel.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QTimeEdit;

namespace sale {

class DestinationPane : public SalePane {
  Q_OBJECT

 public:
  DestinationPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  void declare() override;

  // Back to the opened window's state: the default destination, today, no earliest time.
  // Database errors are shown.
  void reset(const QDate& today);
  // The field the window starts on: the date when a destination is known, else the station.
  QWidget* firstField() const;
  void focusStation();
  void focusDate();

  QDate date() const;
  QTime earliest() const;
  void clearEarliest();
  // Shows the destination the rules hold (a trip chosen in group mode gives it).
  void showDestination();

  QComboBox* cbStation = nullptr;  // "Станция назначения" / "Группа станций"
  QLineEdit* EdFStation = nullptr;
  QTableView* DBGStation = nullptr;
  QDateEdit* DtSelTicket = nullptr;
  QTimeEdit* DtHour = nullptr;
  QLabel* LDepStation = nullptr;
  QLabel* LWeek = nullptr;

  // F2 in the destination field: the station picker for another departure station; the
  // chosen station's key and name, or nothing.
  std::function<std::optional<std::pair<int, QString>>()> chooseDeparture;

 signals:
  // Enter on the earliest time.
  void tripsRequested();
  // F3 and F4 in the destination field: link to another station, back to this one.
  void linkRequested();
  void unlinkRequested();
  // F5 in the destination field: the cash in the register.
  void cashInfoRequested();
  // F1 in the destination field: today's trips from this station.
  void dayTripsRequested();

 private:
  void stationTyped(const QString& text);
  bool stationEnter();
  void takeStation();
  void toggleGroupMode();

  ui::RowsModelOf<CategoryRow>* stations_ = nullptr;
};

}  // namespace sale
