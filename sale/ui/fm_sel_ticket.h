#pragma once
// "Продажа билетов": the statement of one trip instance — its seats, its tickets and their
// money — with the corrections a statement takes and its printing. The instance is chosen by
// trip number and date, or by its key; the sale window opens it on its current instance.
//
// Keys of the ticket list: F2 deletes an unfinished sale, Ctrl+F2 any ticket without a
// receipt; F3 enters a ticket sold by hand; F4 sets a missing receipt number; F9 releases a
// seat hold; a double click (or Ctrl+I) shows everything about the ticket. F10 closes.
// The rules are sale::StatementBook; this window asks, shows and reads the lists again.

#include <QDate>
#include <functional>
#include <memory>
#include <optional>

#include "sale/statement.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;

namespace desk {
class TDmSt;
}
namespace exporting {
class Report;
}

namespace sale {

// The printed statement of an instance: its head, its rows with their money, the totals
// and the total in words. Throws db::Error.
exporting::Report StatementReport(StatementBook& book, desk::TDmSt& dm, int cruiseWork);
// "Информация о проданных билетах": the tickets of a period with their total.
exporting::Report SoldReport(const std::vector<SoldTicket>& rows, const SoldFilter& filter);

class TFmSelTicket : public ui::FormDialog {
  Q_OBJECT

 public:
  // cruiseWork: the instance shown at once; 0 for none.
  TFmSelTicket(desk::TDmSt& dm, int cruiseWork, QWidget* parent = nullptr);
  ~TFmSelTicket() override;

  // Shows the statement of an instance; false (and the message) when it is missing.
  bool showInstance(int cruiseWork);
  int cruiseWork() const { return instance_ ? instance_->cruiseWork : 0; }
  const std::vector<StatementTicket>& tickets() const { return ticketsModel_->rows(); }
  StatementBook& book() { return book_; }

  // The manual ticket entry (F3); replaced in tests. Returns true when a ticket was saved.
  std::function<bool(int cruiseWork)> enterTicket;

  // Toolbar.
  QLineEdit* EdNomer = nullptr;
  QDateEdit* DtSelTicket = nullptr;
  QLineEdit* EdFCruise_Work = nullptr;
  QLabel* LInstance = nullptr;
  QLabel* LStation = nullptr;  // "Текущая автостанция" or "Удаленная(...)"
  QTabWidget* PcMain = nullptr;
  // Page "Текущая ведомость".
  QTableWidget* sgSeat = nullptr;
  QTableView* DBGTicket = nullptr;
  QLineEdit* EdNomer_New = nullptr;
  QDateEdit* DtDat_New = nullptr;
  QPushButton* BtMove = nullptr;
  QComboBox* CbStorn = nullptr;
  QLineEdit* EdPrice = nullptr;
  QLineEdit* EdBag = nullptr;
  QLineEdit* EdSumBag = nullptr;
  QLineEdit* EdInfStorn = nullptr;
  QPushButton* BtStorn = nullptr;
  QPushButton* BtRecount = nullptr;
  QLineEdit* EdSeat = nullptr;  // "Изменить к-во мест"
  QPushButton* BtPrint = nullptr;
  QLabel* LTotals = nullptr;
  QPushButton* BtRemote = nullptr;  // "Подключиться к удаленной автостанции"
  QPushButton* BtHome = nullptr;  // "К текущей автостанции"
  // Page "Проданные".
  QDateEdit* DtIn = nullptr;
  QDateEdit* DtOut = nullptr;
  QLineEdit* EdCheck = nullptr;
  QCheckBox* ChCashier = nullptr;   // "По кассирам": the logged-in cashier's only
  QCheckBox* ChManual = nullptr;    // "Занесены в ручном режиме"
  QCheckBox* ChTerminal = nullptr;  // "Продано через  терминал"
  QTableView* DBGSelTicket = nullptr;
  QPushButton* BtPrintSold = nullptr;

  // Steps the keys and buttons run.
  void deleteCurrent(bool anyTicket);
  void enterManualTicket();
  void setReceiptNumber();
  void releaseHold();
  void moveCurrent();
  void storn();
  void recount();
  void reduceSeats();
  void printStatement();
  void showTicketInfo();
  void listSold();
  void printSold();
  void linkRemoteStation();
  void unlinkRemoteStation();

 protected:
  void done(int r) override;

 private:
  bool chooseByNomer();
  bool chooseByKey();
  void reload(int keepTicket = 0);
  void drawSeats();
  const StatementTicket* current() const;

  desk::TDmSt& dm_;
  StatementBook book_;
  std::optional<StatementInstance> instance_;
  int gridSeats_ = 0;  // the seats drawn: the instance's, or the number it was reduced to
  ui::RowsModelOf<StatementTicket>* ticketsModel_ = nullptr;
  ui::RowsModelOf<SoldTicket>* soldModel_ = nullptr;
  int remote_ = 0;
};

// "Вся информация о билете": one ticket with its instance, cashier and selling station.
class TFmInf_Ticket : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmInf_Ticket(desk::TDmSt& dm, int ticket, QWidget* parent = nullptr);
  QLineEdit* EdTicket = nullptr;
  QLabel* LInf = nullptr;
  void showTicket(int ticket);

 private:
  desk::TDmSt& dm_;
};

// Opens the statements window modally on an instance (0: none chosen yet).
void ShowSaleStatement(desk::TDmSt& dm, int cruiseWork, QWidget* parent = nullptr);

}  // namespace sale
