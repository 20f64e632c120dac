#pragma once
// "Продажа билетов": the statement of one trip instance — its seats, its tickets and their
// money — with the corrections a statement takes and its printing. The instance is chosen by
// trip number and date, or by its key; the sale window opens it on its current instance.
//
// Keys of the ticket list: F2 deletes an unfinished sale, Ctrl+F2 any ticket without a
// receipt; F3 enters a ticket sold by hand; F4 sets a missing receipt number; F5 counts the
// tickets per cashier; F6 shows the journal of a cancelled booking; F7 the baggage extras;
// F9 releases a seat hold; Ctrl+S names the ticket's departure station; a double click (or
// Ctrl+I) shows everything about the ticket.
// F9 in the date field lists every instance of the date; Ctrl+F8 deletes an instance (the
// one chosen in "Ведомости", else the one shown); Ctrl+E exports any list. F10 closes.
// In the instance list ("Ведомости") F2 counts the seats again and stores them, Ctrl+F2
// shows the counts only, F9 prints the dispatcher journal of the date listed by F9, Enter only
// says that a sale needs its destination (a double click opens the instance); its buttons
// change the instance's carrier and show the seat table's booking records.
// F2 in the trip number picks a trip; Enter in the date makes the trip's instance from the
// schedule when the date has none. The page "Рейсы" lists the trips of the date: Enter opens
// the trip's instance (made when missing), F3 only one that exists.
// The ticket list marks a returned ticket red, a hold green, an additional place nobody holds
// in the menu colour and a ticket paid by card yellow; a ticket entered by hand is not bold,
// one with baggage extras is in italics. The calculator beside the corrections: Enter
// evaluates with the decimals of the field next to it, F5 with the cent adjustment, F6 brings
// the expression back, Esc clears.
// The rules are sale::StatementBook; this window asks, shows and reads the lists again.
// The pages beyond "Текущая ведомость" and "Проданные" are built in fm_sel_ticket_pages.cpp
// and (the pages "Информация" and "Билеты", the instance list's keys and buttons)
// fm_sel_ticket_instances.cpp.

#include <QDate>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "desk/dmst.h"
#include "sale/statement.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QGroupBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTabWidget;
class QVBoxLayout;

namespace desk {
class TDmSt;
}
namespace exporting {
class Report;
}
namespace trips {
struct DestinationTrip;
}

namespace sale {

// The printed statement of an instance: its head, its rows with their money, the totals
// and the total in words. Throws db::Error.
exporting::Report StatementReport(StatementBook& book, desk::TDmSt& dm, int cruiseWork);
// The dispatcher journal of the instances of a date: each with its bus, driver, times, seats
// and counts.
exporting::Report DispatcherJournalReport(const std::vector<StatementInstance>& rows,
                                          const QDate& date, int kolChar);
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
  // The station chooser of the remote link ("Удаленные автостанции"); replaced in tests.
  std::function<desk::RemoteStation()> chooseRemoteStation;
  // The carrier picker of "Изменить перевозчика"; replaced in tests.
  std::function<std::optional<std::pair<int, QString>>()> chooseCarrier;

  // The trip picker of F2 in the trip number (the trip directory); set by the application,
  // replaced in tests. Returns the trip's number, empty when none was chosen.
  static inline std::function<QString(desk::TDmSt&, QWidget*)> pickTrip;

  // Toolbar.
  QLineEdit* EdNomer = nullptr;
  QDateEdit* DtSelTicket = nullptr;
  QLineEdit* EdFCruise_Work = nullptr;
  QLabel* LInstance = nullptr;
  QLabel* LStation = nullptr;  // "Текущая автостанция" or "Удаленная(...)"
  QCheckBox* ChView = nullptr;  // "Просмотр": the instance's lists follow the current instance
  QCheckBox* ChVAll = nullptr;  // "Отображать": with them the full ticket list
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
  // The calculator: the expression, its decimals ("2"), the previous expression.
  QLineEdit* EdCalc = nullptr;
  QLineEdit* EdDec = nullptr;
  QLabel* LCalc = nullptr;
  // Page "Проданные".
  QDateEdit* DtIn = nullptr;
  QDateEdit* DtOut = nullptr;
  QLineEdit* EdCheck = nullptr;
  QCheckBox* ChCashier = nullptr;  // "По кассирам": the cashier current in DBGSel_Cashier
  QCheckBox* ChManual = nullptr;   // "Занесены в ручном режиме"
  QCheckBox* ChTerminal = nullptr;  // "Продано через  терминал"
  QTableView* DBGSelTicket = nullptr;
  QTableView* DBGSel_Cashier = nullptr;  // the period's cashiers: TD_Sel, FT_Sel, It_Sel
  QPushButton* BtPrintSold = nullptr;
  // Receipt search on the page "Текущая ведомость".
  QLineEdit* EdCheck_Inf = nullptr;
  QCheckBox* ChInterval = nullptr;  // "В интервале дат"
  QDateEdit* DtCheckIn = nullptr;
  QDateEdit* DtCheckOut = nullptr;
  QLineEdit* EdCheckOuts = nullptr;  // "Список касс"
  QPushButton* BtFindCheck = nullptr;
  // The panel "Дополнительный багаж" (F7).
  QGroupBox* GbDopBg = nullptr;
  QTableView* DBGDopBg = nullptr;
  // Page "По кассирам" (F5).
  QTableView* DBGGrTicket = nullptr;
  // Page "Журнал".
  QTableView* DBGBook = nullptr;
  // Page "Ведомости".
  QComboBox* CbDat = nullptr;
  QDateEdit* DtFDat = nullptr;
  QDateEdit* DtFDat2 = nullptr;
  QPushButton* BtFList = nullptr;
  QGroupBox* GbFCruise_Work = nullptr;  // caption "К-во ведомостей = n"
  QTableView* DBGFCruise_Work = nullptr;
  QPushButton* BtDelCruise_Works = nullptr;
  QLineEdit* EdArc = nullptr;          // the archive database (Esc clears)
  QPushButton* BtArc = nullptr;        // copies the listed instances into it
  QPushButton* BtCarrier = nullptr;    // "Изменить перевозчика"
  QPushButton* BtSeatTable = nullptr;  // the seat table's booking records
  // Page "Информация".
  QTableView* DBGGrTicket_To = nullptr;
  QTableView* DBGGrTicket_From = nullptr;
  // Page "Билеты".
  QTableView* DBGAllTicket = nullptr;
  QTableView* DBGTrans = nullptr;
  // Page "Рейсы": the trips of the date in DtSelTicket (Enter opens, F3 opens an existing one).
  QTableView* DBGRet_Cruise_St = nullptr;
  // The pages, by name.
  QWidget* TsCurrent = nullptr;
  QWidget* TsSold = nullptr;
  QWidget* TsCashier = nullptr;
  QWidget* TsBook = nullptr;
  QWidget* TsCruise_Works = nullptr;
  QWidget* TsInfo = nullptr;
  QWidget* TsAllTicket = nullptr;
  QWidget* TsTrips = nullptr;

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
  void listSoldCashiers();  // the cashier list of "Проданные"
  void listTrips();         // page "Рейсы"
  void openListedTrip(bool create);
  void chooseTrip();  // F2 in the trip number
  void printSold();
  void linkRemoteStation();
  void unlinkRemoteStation();
  void listDate();              // F9 in the date field
  void deleteInstance();        // Ctrl+F8
  void countByCashier();        // F5
  void showCancelledBooking();  // F6
  void showBaggage();           // F7
  void hideBaggage();
  void searchReceipt();
  void listInstances();    // page "Ведомости"
  void deleteInstances();  // "Удалить ведомости"
  void openListedInstance();
  void archiveListed();
  void showDepartureStation();  // Ctrl+S
  // The instance list ("Ведомости").
  void recountListed(bool store);  // F2 stores the counts, Ctrl+F2 shows them
  void changeCarrier();
  void readListedAgain(int cw, int row);
  void showSeatTable();
  void printDispatcherJournal();  // F9
  // Ctrl+E: the list to a spreadsheet; its file, empty when none was written.
  QString exportList(QTableView* view);
  bool dateListed() const { return dateListed_; }

 protected:
  void done(int r) override;

 private:
  void buildPages(QVBoxLayout* currentPage);
  void buildInstancePages();
  void readInstancePages();
  // The instance the list's row stands for, else the one shown; 0 for none.
  int listedOrShown() const;
  void followBaggage();
  bool chooseByNomer();
  int listedCashier() const;  // the cashier current in the cashier list, 0 for none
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
  bool dateListed_ = false;  // a whole date was listed: the journal page may open
  QDate listedDate_;         // that date: the dispatcher journal prints it
  ui::RowsModelOf<BaggageExtra>* dopBgModel_ = nullptr;
  ui::RowsModelOf<CashierCount>* cashierModel_ = nullptr;
  ui::RowsModelOf<InstanceJournalLine>* bookModel_ = nullptr;
  ui::RowsModelOf<StatementInstance>* instancesModel_ = nullptr;
  ui::RowsModelOf<StationCount>* toModel_ = nullptr;
  ui::RowsModelOf<StationCount>* fromModel_ = nullptr;
  ui::RowsModelOf<InstanceTicketRow>* allModel_ = nullptr;
  ui::RowsModelOf<TransferRow>* transModel_ = nullptr;
  ui::RowsModelOf<SoldByCashier>* selCashierModel_ = nullptr;
  ui::RowsModelOf<trips::DestinationTrip>* tripsModel_ = nullptr;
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
