#pragma once
// "Автобусы" and "Марки автобусов": the bus directory (ChooseBus) and the bus-model directory
// (ChooseBusModel, ShowBusModel). The bus directory finds buses by model, plate and carrier
// or by the start (F5: any part) of a plate, adds a bus of a chosen model, changes a bus's
// plate (F5), model (F3), seats and carrier, attaches routes to it (F4 add, F5 remove, F6
// change), deletes it, and changes its model in other stations' databases. The model
// directory finds models by name, adds them, changes a model's seats and merges one model into
// another throughout the station database. Every change is the administrator's; database
// errors are shown and leave the window open.

#include <QString>
#include <functional>
#include <optional>

#include "desk/dmst.h"
#include "reference/buses.h"
#include "reference/ui/fm_carrier.h"
#include "reference/ui/fm_route.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace reference {

struct ChosenModel {
  int key = 0;  // 0 when none was chosen
  QString name;
  int seat = 0;
};

class TFmMark_Bus : public ui::FormDialog {
  Q_OBJECT

 public:
  // seed: the search text; model: above 0, the window shows that one model for its seats.
  TFmMark_Bus(desk::TDmSt& dm, const QString& seed = {}, int model = 0, QWidget* parent = nullptr);

  std::optional<ModelRow> chosen;
  const std::vector<ModelRow>& models() const { return model_->rows(); }
  const ModelRow* current() const;

  QLineEdit* EdFind;
  QTableView* DBGMark;
  QLineEdit* EdSeat;     // the current model's seats; Enter stores them
  QLineEdit* EdAdd;      // "Добавить"
  QLineEdit* Ed1;        // the model kept by a merge
  QLineEdit* Ed2;        // the model merged into it
  QCheckBox* ChDelete;   // "Удалить после переноса"
  QPushButton* BtMerge;  // "Выполнить"
  QLineEdit* EdStation;  // a station's database location; empty: every working station
  QPushButton* BtCopy;   // "На автостанции"

  void reload(bool fragment = true);
  void merge();
  // The listed models copied to the station of EdStation, or to every working station of the
  // report database.
  void copyToStations();

 private:
  void currentChanged();
  void saveSeats();

  desk::TDmSt& dm_;
  BusModels rules_;
  int only_ = 0;
  std::optional<ModelRow> one_, two_;
  ui::RowsModelOf<ModelRow>* model_;
};

class TFmBus : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmBus(desk::TDmSt& dm, QWidget* parent = nullptr);

  // The pickers the window opens; by default the directories themselves. Tests may replace
  // them.
  std::function<ChosenModel()> chooseModel;
  std::function<ChosenCarrier()> chooseCarrier;
  std::function<ChosenRoute()> chooseRoute;
  // The database location of the station whose bus model is changed; empty for none.
  std::function<QString()> chooseStation;

  std::optional<BusRow> chosen;
  const std::vector<BusRow>& buses() const { return busModel_->rows(); }
  const std::vector<BusRoute>& routes() const { return routeModel_->rows(); }
  const BusRow* current() const;

  // Search.
  QLineEdit* EdFModel;     // read-only, F2 picks
  QLineEdit* EdFNomer;     // whole plate
  QLineEdit* EdFCarrier;   // read-only, F2 picks
  QPushButton* BtFind;     // "Найти"
  QLineEdit* EdNomerFind;  // "Поиск по гос номеру"
  // Adding.
  QLineEdit* EdModel;
  QTableView* DBGModel;
  QLineEdit* EdNomer;
  // The list.
  QTableView* DBGBus;
  QMenu* PmBus;
  QTabWidget* PgBus;
  QLineEdit* EdSeat;
  QLineEdit* EdSeatSt;
  QPushButton* BtCarrier;     // "Указать перевозчика"
  QPushButton* BtDelCarrier;  // "Удалить перевозчика"
  QPushButton* BtGetCode;     // "Получить"
  QTableView* DBGRoute;
  QCheckBox* ChOne;            // "Указанная"
  QPushButton* BtModelRemote;  // "Изменить модель на автостанциях"

  void find();
  void deleteBus();
  void changeModelRemote();

 protected:
  // Plates are typed in Cyrillic: entering a plate field switches the keyboard layout.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void declareKeys();
  void currentChanged();
  void readRoutes();
  void reread(int keep);
  bool allowed(const QString& operation);
  void addBus();
  // Runs a write with the error shown; false on error.
  bool write(const std::function<void()>& w, const QString& failure);

  desk::TDmSt& dm_;
  Buses rules_;
  BusModels modelRules_;
  int fModel_ = 0, fCarrier_ = 0;
  std::optional<ModelRow> newModel_;
  ui::RowsModelOf<BusRow>* busModel_;
  ui::RowsModelOf<ModelRow>* modelsModel_;
  ui::RowsModelOf<BusRoute>* routeModel_;
};

struct ChosenBus {
  int key = 0;  // 0 when none was chosen
  QString model;
  QString nomer;
};

ChosenBus ChooseBus(desk::TDmSt& dm, QWidget* parent = nullptr);
ChosenModel ChooseBusModel(desk::TDmSt& dm, const QString& text, QWidget* parent = nullptr);
void ShowBusModel(desk::TDmSt& dm, int model, QWidget* parent = nullptr);

}  // namespace reference
