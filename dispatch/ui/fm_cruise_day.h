#pragma once
// "Текущее расписание": the trips leaving this station on one date with their statements, and
// the dispatcher's operations on them (dispatch/day_trips.h holds the rules). Opened by the
// cash order through ChooseStatement (Enter hands the statement back and closes the window)
// and by the dispatcher through ShowDayTrips. The window moves no money.
//
// The journal panel ("Диспетчерский журнал") replaces the trip information while it is
// shown; the model and carrier lists are the directory choosers, the reason list, the
// return-to-sale question and the transit field are panels of the window. The transfer
// windows are reached through onTransfers and onTransferInfo (the transfer windows unless a
// test puts something else there).

#include <QDate>
#include <functional>
#include <memory>
#include <optional>

#include "desk/dmst.h"
#include "dispatch/day_trips.h"
#include "export/mail.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTimeEdit;
class QTimer;

namespace exporting {
class Report;
}

namespace dispatch {

class TFmCruise_Day : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmCruise_Day(desk::TDmSt& dm, QWidget* parent = nullptr);
  ~TFmCruise_Day() override;

  // F9 and Ctrl+F9: the transfer window for a trip number and date, and the transfer
  // information of an instance. The moved count is read again after onTransfers returns.
  std::function<void(desk::TDmSt&, const QString& tripNumber, const QDate&, QWidget*)> onTransfers;
  std::function<void(desk::TDmSt&, int instance, QWidget*)> onTransferInfo;
  // A statement printed without the preview ("Печать с указ листа" not ticked): the default
  // printer.
  std::function<void(const exporting::Report&)> printNow;
  // The station's mail settings (SETTING.S_*), read when the window opens.
  exporting::MailSettings mail;

  // The statement picked with Enter (key 0 when none).
  const ChosenStatement& chosen() const { return chosen_; }
  const std::vector<DayTripRow>& rows() const { return model_->rows(); }
  const DayTripRow* currentTrip() const;
  const std::optional<Statement>& journalStatement() const { return st_; }
  int remoteCode() const { return remote_; }
  void reload();

  QDateEdit* DtCruise;
  QTimeEdit* DtCurTime;
  QCheckBox* CbTicket;
  QCheckBox* CbPrint;
  QLineEdit* EdRemoteNomer;
  QTableView* DBGCruise;
  QLabel* LbMessage;
  QAction *AcConnect, *AcDisconnect;
  QGroupBox* GbInfo;
  QLabel *LbFirst, *LbLast, *LbSold, *LbSeats, *LbBron, *LbKey, *LbMoved, *LbTickets;
  QGroupBox* GbJournal;
  QLabel *LbJTrip, *LbJRoute, *LbJRoll, *LbJDate, *LbBuffer;
  QLineEdit *EdMark, *EdSeat, *EdDopSeat, *EdCarrier, *EdNomerBus, *EdDriver, *EdBul;
  QListWidget* LbReason;
  QGroupBox* GbReturn;
  QPushButton *BtYes, *BtNo;
  QLineEdit* EdCode;
  QGroupBox* GbTransit;
  QLineEdit* EdTransit;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

 private:
  DayTripRow* row();
  void selectRow(int index);
  void selectTrip(int trip);
  void showInfo();
  void say(const QString& text);
  bool guard(const std::function<void()>& f);

  bool dateEntered();
  void pick();
  void journal();
  void backToList();
  void toggleBlock();
  void acceptTransit();
  void transitEntered();
  void closeStatement();
  void reprint(bool send);
  void statementInfo();
  void salesLoad();
  void transfers();
  void transferInfo();
  void reopen();
  void sortRows();
  void goToTime(const QTime& t);
  void present(const exporting::Report& r);

  // The journal.
  void collect();
  void post();
  void fillJournal();
  void chooseModel(const QString& seed);
  void chooseCarrier(const QString& seed);
  void seatsLeft();
  void plateEntered();
  void plateLeft();
  void carrierEntered();
  void busList(bool byCarrier);
  void writeJournal();
  void reasonChosen();
  void returnYes();
  void codeEntered();
  void bufferCopy();
  void bufferLoad();
  void bufferShow();

  void connectRemote();
  void disconnectRemote();

  desk::TDmSt& dm_;
  DayTrips rules_;
  ui::RowsModelOf<DayTripRow>* model_;
  QTimer* clock_;
  QDate date_;
  int remote_ = 0;
  ChosenStatement chosen_;
  std::optional<Statement> st_;  // the statement of the journal, block or transit panel
  int rememberedTrip_ = 0;
  QString rememberedStatus_;
  int rememberedSeats_ = 0;
  QString rememberedModel_;
  QString pendingCode_;  // the pending disruption's code, empty when none
  bool leaving_ = false;
};

// The cash order's choice of a statement on today's trips.
ChosenStatement ChooseStatement(desk::TDmSt& dm, QWidget* parent);
// The dispatcher's own use of the window.
void ShowDayTrips(desk::TDmSt& dm, QWidget* parent);

}  // namespace dispatch
