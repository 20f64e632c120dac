#pragma once
// "Справочник пунктов назначения": the station directory, opened to pick a destination
// (ChooseStation) by the sale window, the trip information and the other directories. The
// search field lists the stations whose name (or code) begins with the typed text, F5 those
// that contain it; Enter or a double click in the list takes the station, F10 leaves without
// one. The administrator also keeps the list here: rename (F3), delete (F4), category (F6),
// units of the rates (context menu), new stations, distances, merging two stations into one
// (F5 and F7 then "Выполнить"), and sends the list to the web site's database ("Сайт"). The
// station's further pages (TStationPages: rates by trip type, groups, the exchange of codes
// with another station, grouped codes, a trip's fees) are tabs of the same window; a group
// chosen there is the window's choice.
// Merging and deleting ask first, need the administrator's right and run in one transaction.
// Database errors are shown and leave the window open.
//
// "Автостанция для отчета" (ChooseReportStation) lists the stations of the report database.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "desk/dmst.h"
#include "reference/station_exchange.h"
#include "reference/stations.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace reference {
class TStationPages;
}

namespace reference {

struct ChosenStation {
  int key = 0;  // 0 when none was chosen
  QString name;
  bool group = false;  // key and name are a group's of the page "Группы"
};

struct ChosenReportStation {
  int kodReport = 0;  // 0 when none was chosen
  QString name;
  QString location;
};

class TFmStation : public ui::FormDialog {
  Q_OBJECT

 public:
  // seed: the search text the window opens with (caret at its end, the list read with it).
  explicit TFmStation(desk::TDmSt& dm, const QString& seed = {}, QWidget* parent = nullptr);

  std::optional<ChosenStation> chosen;
  const std::vector<StationRow>& stations() const { return stationsModel_->rows(); }
  const std::vector<DistanceRow>& distances() const { return distancesModel_->rows(); }
  const StationRow* current() const;
  // Puts the cursor on the station (reading the full list when it is not shown).
  void goTo(int key);
  // Lists that one station alone.
  void showOnly(int key);

  QLineEdit* EdFind;
  QComboBox* CbF;     // "Наименование" / "Код"
  QCheckBox* ChSort;  // "Сортировать по наименованию"
  QTableView* DBGStation;
  QLineEdit* EdName;   // rename field (F3)
  QLineEdit* EdAdd;    // a new station's name
  QComboBox* CbRank;   // "Станция" / "Остановка" / "Поворот"
  QCheckBox* ChCheck;  // "Проверка при добавлении"
  QTabWidget* PgStation;
  QLineEdit* EdNoDistance;  // filter of the stations without a distance
  QTableView* DBGNoDistance;
  QLineEdit* EdLen;
  QTableView* DBGDistance;
  QLineEdit* EdChangeLen;
  QLineEdit* EdSt1;           // the station that stays (F5)
  QLineEdit* EdSt2;           // the station that disappears (F7)
  QCheckBox* ChDelete;        // "Удалить после переноса информации"
  QPushButton* BtMerge;       // "Выполнить"
  QPushButton* BtSite;        // "Сайт"
  QPushButton* BtDbf;         // "DBF"
  QPushButton* BtToStations;  // "На автостанции"
  QCheckBox* ChCorrect;       // "Коррект-ть": stations found by their code are corrected
  QMenu* PmStation;
  // The further pages, moved into PgStation; their controls are reached through it.
  TStationPages* pages = nullptr;

  void reload(bool prefix);
  // "Выполнить" of the page "Корректировка".
  void mergeStations();
  // "Сайт": the list to the web site's database.
  void exportToSite();
  // "DBF": the listed stations appended to station.dbf in the desk's export folder.
  void exportToFile();
  // "На автостанции": the station under the cursor to the other stations of the network.
  void sendToStations();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void declareFields();
  void currentChanged();
  void readDistances();
  void addStation();
  void deleteStation();
  void addDistance();
  bool guarded(const std::function<void()>& f);

  desk::TDmSt& dm_;
  Stations rules_;
  int keep_ = 0, gone_ = 0;
  ui::RowsModelOf<StationRow>* stationsModel_;
  ui::RowsModelOf<std::pair<int, QString>>* noDistanceModel_;
  ui::RowsModelOf<DistanceRow>* distancesModel_;
};

// A station only: a group chosen in the window gives none.
ChosenStation ChooseStation(desk::TDmSt& dm, const QString& seed = {}, QWidget* parent = nullptr);
// The directory opened on one station for viewing (the trip directory's stop list).
void ShowStation(desk::TDmSt& dm, int station, QWidget* parent = nullptr);

class TFmStation_Rep : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmStation_Rep(desk::TDmSt& dm, QWidget* parent = nullptr);
  ~TFmStation_Rep() override;

  std::optional<ReportStation> chosen;
  QTableView* DBGStation;

 private:
  desk::TDmSt& dm_;
  bool opened_ = false;  // the report database was connected for this picker
  ui::RowsModelOf<ReportStation>* model_;
};

ChosenReportStation ChooseReportStation(desk::TDmSt& dm, QWidget* parent = nullptr);

}  // namespace reference
