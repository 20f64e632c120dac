#pragma once
// "Пересадка": moving passengers of one instance (the source statement: a trip number and a
// date) to another instance of today (the target), and undoing moves; and "Информация о
// пересадках пассажиров", the tickets moved out of one instance. Both are opened from the
// day-trips window (F9 and Ctrl+F9) through the two openers at the end of this file and work
// on the data module's station connection. The rules, and every message of a move, are
// dispatch::Transfers'; the windows wire keys, lists and the seat map to them.

#include <QDate>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

#include "desk/dmst.h"
#include "dispatch/transfers.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;

namespace dispatch {

// The trip picker behind F2 on the trip number (the trip directory): the chosen trip's number,
// empty when none was chosen. The program sets it once at start; a window without one leaves
// the number as it is.
using TripPicker = std::function<QString(desk::TDmSt& dm, QWidget* parent)>;
void SetTripPicker(TripPicker picker);

class TFmTransPlant : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmTransPlant(desk::TDmSt& dm, QWidget* parent = nullptr);
  ~TFmTransPlant() override;

  // The opener's start: the source date and trip number, and the source list loaded.
  void open(const QString& tripNumber, const QDate& date);

  TripPicker chooseCruise;

  Transfers& rules() { return *rules_; }
  const std::vector<TransferStatement>& sources() const { return sourceModel_->rows(); }
  const std::vector<DestinationGroup>& groups() const { return groupModel_->rows(); }
  const std::vector<TransferTicket>& tickets() const { return ticketModel_->rows(); }
  const std::vector<MovedTicket>& movedOut() const { return movedModel_->rows(); }
  const std::vector<TransferStatement>& targets() const { return targetModel_->rows(); }
  const std::vector<TransferTicket>& targetTickets() const { return targetTicketModel_->rows(); }
  const std::vector<OnwardTrip>& onwardTrips() const { return onwardModel_->rows(); }
  QStringList marks() const;
  // The seat map's cell at row r, column c (20 columns, 4 rows).
  QString seatCell(int r, int c) const;

  // Source.
  QDateEdit* DtDat;
  QLineEdit* EdCruise;
  QCheckBox* ChTrans;
  QPushButton* BtExit;
  QTableView* DBGCruise_Work;
  QTableView* DBGDest;
  QGroupBox* GbTicket;
  QTableView* DBGTicket;
  QTableView* DBGTrans;
  // Notebook.
  QTabWidget* TnTrans;
  QLineEdit* EdTrCruise;
  QDateEdit* DtTrDat;
  QTableView* DBGTrCruise_Work;
  QLabel* LFree_Seat;
  QLabel* LKol;
  QCheckBox* ChTicket;
  QTableView* DBGTrTicket;
  QComboBox* CbView;
  QPushButton* BtView;
  QGroupBox* GbSalon;
  QTableWidget* sgSeat;
  QLabel* LSold;
  QLabel* LFree;
  QPlainTextEdit* MSeat;
  QLineEdit* EdSeat;
  QDateEdit* DtF;
  QLabel* LRoute;
  QTableView* DBGSearch;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildUi();
  void declareFields();
  template <class F>
  bool guarded(F&& f);

  const TransferStatement* source() const;
  const TransferStatement* target() const;
  const TransferTicket* ticket() const;
  const DestinationGroup* group() const;

  void loadSource();                  // step 2 from the trip number
  void loadSources(int keep = 0);     // the source list, keeping instance `keep` current
  void sourceChanged();               // tickets, groups, moved-out list
  void loadTickets(int destination);  // marks emptied
  void loadMovedOut();
  void searchOnward();                     // F5 on the groups
  void chooseOnward();                     // Enter on an onward trip
  bool loadTargets(const QString& nomer);  // today; false when empty
  void loadTargetTickets();
  void targetChanged();
  void afterMove();
  void moveLowest();
  void askSeat();
  bool seatEntered();
  void moveMany(bool markedOnly);
  void toggleMark();
  void undo(bool all);
  void showSeatMap();
  void showTicketCells();

  desk::TDmSt& dm_;
  std::unique_ptr<Transfers> rules_;
  QDate today_;
  QStringList marks_;
  QSet<int> checked_;  // the display-only CH column
  ui::RowsModelOf<TransferStatement>* sourceModel_;
  ui::RowsModelOf<DestinationGroup>* groupModel_;
  ui::RowsModelOf<TransferTicket>* ticketModel_;
  ui::RowsModelOf<MovedTicket>* movedModel_;
  ui::RowsModelOf<TransferStatement>* targetModel_;
  ui::RowsModelOf<TransferTicket>* targetTicketModel_;
  ui::RowsModelOf<OnwardTrip>* onwardModel_;
};

class TFmAllTrans : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmAllTrans(desk::TDmSt& dm, QWidget* parent = nullptr);
  // "С ведомости" with the instance's key, and its list loaded (nothing for 0 or less).
  void open(int instance);

  const std::vector<MovedTicket>& rows() const { return model_->rows(); }

  QLineEdit* EdCheck;
  QComboBox* CbKind;
  QLineEdit* EdCruise_Work;
  QTableView* DBGTrans;
  QPushButton* BtExit;

 private:
  desk::TDmSt& dm_;
  ui::RowsModelOf<MovedTicket>* model_;
};

// The transfer window for a trip number and a source date, modal; destroyed when it closes.
void ShowTransfers(desk::TDmSt& dm, const QString& tripNumber, const QDate& date,
                   QWidget* parent = nullptr);
// The transfer information of one instance, modal; destroyed when it closes.
void ShowTransferInfo(desk::TDmSt& dm, int instance, QWidget* parent = nullptr);

}  // namespace dispatch
