#pragma once
// "Типы рейсов": a station's trip types (full and short name), opened from the station's
// rates page on the station under the directory's cursor, which stays fixed. Enter in the
// full name moves to the short name; Enter there or "Сохранить" adds the type; "Удалить"
// deletes the current one after asking; Ctrl+E exports the list; Esc in the list closes.
// Changes are the administrator's and are committed at once.

#include "desk/dmst.h"
#include "reference/station_rates.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace reference {

class TFmTypeCruise : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmTypeCruise(desk::TDmSt& dm, int station, QWidget* parent = nullptr);

  const std::vector<TypeRateRow>& rows() const { return model_->rows(); }
  QLineEdit* EdStation;
  QLineEdit* EdName;
  QLineEdit* EdShort;
  QPushButton* BtSave;
  QPushButton* BtDelete;
  QTableView* DBGType;

  void reload();
  void save();
  void deleteCurrent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  desk::TDmSt& dm_;
  StationRates rules_;
  int station_;
  ui::RowsModelOf<TypeRateRow>* model_;
};

// Opens the trip types of a station without waiting; the window frees itself on closing.
void ShowTripTypes(desk::TDmSt& dm, int station, QWidget* parent = nullptr);

}  // namespace reference
