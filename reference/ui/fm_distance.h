#pragma once
// "Расстояние между остановками": the distance from the trip's first station to a stop, typed
// in the stop grid's distance column. The dialog shows the route, the distance already known
// up to the previous stop and the three stations concerned; Enter with a total beyond that
// distance stores the road between the previous stop and this one (the total less the known
// part), Esc leaves without a change. The caller checks the right before opening it.

#include <QString>

#include "reference/trip_directory.h"
#include "ui/formdialog.h"

class QLabel;
class QLineEdit;

namespace reference {

struct DistanceStop {
  QString route;
  double before = 0;  // from the first station to the previous stop
  int previous = 0, station = 0;
  QString previousName, name, firstName;
};

class TFmDistance : public ui::FormDialog {
  Q_OBJECT

 public:
  // typed: what the user typed in the grid, the field starts with it.
  TFmDistance(TripDirectory& rules, const DistanceStop& stop, const QString& typed,
              QWidget* parent = nullptr);

  // The road stored between the previous stop and this one; 0 when the dialog was left.
  double stored() const { return stored_; }

  QLabel* LbRoute;
  QLabel* LbBefore;
  QLabel* LbPrevious;
  QLabel* LbStation;
  QLabel* LbFirst;
  QLineEdit* EdDistance;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  bool store();

  TripDirectory& rules_;
  DistanceStop stop_;
  double stored_ = 0;
};

}  // namespace reference
