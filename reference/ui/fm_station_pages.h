#pragma once
// The further pages of the station directory, built as one tab widget whose pages the
// directory window moves among its own (attachTo): the station's rates by trip type ("Типы
// рейсов"), groups of destinations ("Группы"), the exchange of station codes with another station's
// database
// ("Удаленная"), main and subordinate codes ("Группировать") and the fees a trip pays at the
// station ("Информация"). Every page acts on the station under the directory's cursor, which
// the directory hands in as a function.
//
// Changes are the administrator's and are committed at once. The exchange works on the second
// connection (DbCousin), always closed again afterwards, and is refused while another station
// is linked (the second connection then holds the home database).

#include <QTabWidget>
#include <functional>

#include "desk/dmst.h"
#include "reference/station_exchange.h"
#include "reference/station_rates.h"
#include "reference/ui/fm_station.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace reference {

class TStationPages : public QTabWidget {
  Q_OBJECT

 public:
  // currentStation: the key of the station under the directory's cursor (0: none).
  TStationPages(desk::TDmSt& dm, std::function<int()> currentStation, QWidget* parent = nullptr);
  // Moves every page, with its title, to the end of `tabs` and hides this widget, which keeps
  // the pages' state and keys and so must live as long as they do (the directory owns both).
  void attachTo(QTabWidget* tabs);

  // How "Загрузить с АС" and "На АС" choose a station when no location is typed; by default
  // a station of the report database (ChooseReportStation).
  std::function<ChosenReportStation()> chooseStation;
  // How the fees page chooses a trip; by default the trip directory (ChooseCruise).
  std::function<std::pair<int, QString>()> chooseTrip;

  const std::vector<TypeRateRow>& typeRows() const { return typeModel_->rows(); }
  const std::vector<Group>& groups() const { return groupModel_->rows(); }
  const std::vector<GroupMember>& members() const { return memberModel_->rows(); }
  const std::vector<RemoteRow>& remoteRows() const { return remoteModel_->rows(); }
  const std::vector<CodeRow>& mainCodes() const { return mainModel_->rows(); }
  const std::vector<CodeRow>& subCodes() const { return subModel_->rows(); }

  // "Типы рейсов"
  QCheckBox* ChView;  // "Просмотр"
  QPushButton* BtTypeRefresh;
  QTableView* DBGType;
  QLineEdit* EdType;
  QLineEdit* EdStTake;
  QLineEdit* EdKomission;
  QLineEdit* EdBaggage;
  QLineEdit* EdRetPrice;
  QDateEdit* DtBegin;
  QPushButton* BtTypeSave;
  QPushButton* BtTypeEdit;  // "Редактировать"
  QMenu* PmType;
  // "Группы"
  QLineEdit* EdGroup;
  QPushButton* BtGroupSave;
  QPushButton* BtGroupRefresh;
  QPushButton* BtGroupDelete;
  QTableView* DBGGroup;
  QPushButton* BtMemberAdd;
  QPushButton* BtMemberDelete;
  QTableView* DBGGroupSt;
  // "Удаленная"
  QLineEdit* EdLocation;
  QCheckBox* ChNoCodes;  // "Только без кодов"
  QPushButton* BtLoad;   // "Загрузить с АС"
  QPushButton* BtSend;   // "На АС"
  QPushButton* BtRemoteSelect;
  QPushButton* BtRemoteDelete;
  QTableView* DBGRemote;
  // "Группировать"
  QLineEdit* EdCode;
  QPushButton* BtCodeFind;
  QTableView* DBGMain;
  QTableView* DBGSub;
  // "Информация"
  QLineEdit* EdTrip;
  QPushButton* BtTrip;
  QPushButton* BtTripClear;
  QDateEdit* DtFees;
  QPushButton* BtFees;
  QLineEdit* EdFees;

  void readTypes();
  // The directory's cursor moved to another station: its rates are read while "Просмотр" is
  // ticked.
  void stationChanged();
  void saveRates();
  void readGroups();
  void readRemote();
  void loadFromStation();
  void sendToStation();
  // F3 in the working list: the current local station's code into the row, then the next row.
  void copyLocalCode();
  void findCodes();
  void lookUpFees();

 signals:
  // Enter or a double click on a group: the directory hands it back as its choice.
  void groupChosen(int group, const QString& name);
  // Esc in the groups: the directory closes with no choice.
  void groupLeft();
  // Enter in the working list: the directory shows its station page searching this name.
  void findLocalStation(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildTypesPage();
  QWidget* buildGroupsPage();
  QWidget* buildRemotePage();
  QWidget* buildCodesPage();
  QWidget* buildFeesPage();
  bool mayEdit(const QString& what);
  void readMembers();
  // The other database for an exchange: the typed location, else a chosen station, after the
  // question (`ask` + location or name). Empty when none or not confirmed.
  QString exchangeLocation(const QString& askLocation, const QString& askStation);
  bool openCousin(const QString& location);
  template <class F>
  void guarded(F&& f);

  desk::TDmSt& dm_;
  StationRates rules_;
  std::function<int()> currentStation_;
  int feeTrip_ = 0;
  ui::RowsModelOf<TypeRateRow>* typeModel_;
  ui::RowsModelOf<Group>* groupModel_;
  ui::RowsModelOf<GroupMember>* memberModel_;
  ui::RowsModelOf<RemoteRow>* remoteModel_;
  ui::RowsModelOf<CodeRow>* mainModel_;
  ui::RowsModelOf<CodeRow>* subModel_;
};

}  // namespace reference
