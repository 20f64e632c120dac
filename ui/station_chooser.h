#pragma once
// "Удаленные автостанции": the list of stations whose databases can be linked, for every
// window that links to another station (the login window's menu and the sale window). The
// window only shows the rows it is given (code, name, location) and says which one the
// cashier took; the data module reads them (desk::TDmSt::RemoteStations).

#include <QString>
#include <vector>

#include "ui/formdialog.h"

class QTableWidget;

namespace ui {

struct StationRow {
  QString kod;
  QString name;
  QString location;
};

class TFmStationChooser : public FormDialog {
  Q_OBJECT

 public:
  explicit TFmStationChooser(const std::vector<StationRow>& rows, QWidget* parent = nullptr);

  // The row taken with Enter or a double click; -1 after Esc or closing the window.
  int chosen() const { return chosen_; }

  QTableWidget* DBGStation = nullptr;

 private:
  void take();
  int chosen_ = -1;
};

// Shows the window modally; the row taken, -1 when none.
int ChooseStationRow(const std::vector<StationRow>& rows);

}  // namespace ui
