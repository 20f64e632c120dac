#pragma once
// "Контрольная лента по Z-отчету": the register periods of the station (filtered by cashier,
// desk, date and state) and, for one of them, its operations with their totals and receipt
// gaps ("Отчет", money/period_report.h) and its control tape — the desk's daily log read back
// and checked against the database (money/control_tape.h). Enter on a period shows both (as
// a chooser, it returns the period instead); "Деньги" lists the tickets of a date range with
// the cash at each sale; "Найти" on "Лента" reads one day's log of a desk; the error list
// holds the lines whose operation the database lacks and, after "Проверить на отсутствие
// чека", the gaps in the register's numbers. The only write is a period's print date (F6
// sets it, F7 clears it).

#include <QDate>
#include <optional>

#include "money/control_tape.h"
#include "money/period_report.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;

namespace desk {
class TDmSt;
}

namespace money {

class TFmControlZ : public ui::FormDialog {
  Q_OBJECT

 public:
  enum class Mode { View, Choose };
  // Choose: opens with the "Дата" filter on `date`, and Enter returns the period.
  TFmControlZ(desk::TDmSt& dm, Mode mode = Mode::View, const QDate& date = QDate::currentDate(),
              QWidget* parent = nullptr);

  std::optional<ZPeriodRow> chosen() const { return chosen_; }
  const ControlTape& tape() const { return tape_; }
  const std::vector<ZPeriodRow>& periods() const { return periodsModel_->rows(); }
  const std::vector<ZReportRow>& report() const { return reportModel_->rows(); }
  const std::vector<TicketCashRow>& tickets() const { return moneyModel_->rows(); }
  QStringList gaps() const;
  void refreshPeriods();

  QLineEdit* EdCashier;
  QLineEdit* EdCheckOut;
  QCheckBox* ChZDat;
  QDateEdit* DtZ;
  QComboBox* CbInf;
  QCheckBox* ChView;
  QCheckBox* ChItog;
  QTableView* DBGZ;
  // "Отчет"
  QLabel* LbItog;
  QComboBox* cbView;
  QLineEdit* EdCheckInf;
  QPushButton* btExcel;
  QCheckBox* ChCheck;
  QWidget* PnCheck;
  QPushButton* btCheck;
  QPushButton* btCheckClear;
  QListWidget* LbCheck;
  QTableView* DBGControlZ;
  // "Деньги"
  QDateEdit* DtM;
  QDateEdit* DtM1;
  QLineEdit* EdCheckOutM;
  QPushButton* btFindM;
  QTableView* DBGMoney;
  // "Лента"
  QTabWidget* PcMain;
  QDateEdit* DtType;
  QLineEdit* EdTCheckOut;
  QComboBox* cbFind;
  QPushButton* btFind;
  QTableView* DBGTape;
  QTableView* DBGTapeCode;
  QPushButton* btMissing;
  QListWidget* LbErrors;
  QPushButton* btGoto;

 private:
  void buildUi();
  void declareFields();
  void choosePeriod();
  // F2 in the cashier field: the employee directory.
  void chooseCashier();
  void loadReport();
  void findReceipt();
  void checkGaps();
  void findTickets();
  void setPrintDate(bool set);
  void findDay();
  void showTape(ControlTape tape);
  void checkMissing();
  void gotoError();

  desk::TDmSt& dm_;
  Mode mode_;
  std::optional<ZPeriodRow> chosen_;
  ControlTape tape_;
  ui::RowsModelOf<ZPeriodRow>* periodsModel_;
  ui::RowsModelOf<ZReportRow>* reportModel_;
  ui::RowsModelOf<TicketCashRow>* moneyModel_;
  ui::RowsModelOf<TapeRow>* tapeModel_;
  ui::RowsModelOf<TapeRow>* codeModel_;
};

// The chooser of a register period for a date; nothing when left with Esc.
std::optional<ZPeriodRow> ChooseZPeriod(desk::TDmSt& dm, const QDate& date,
                                        QWidget* parent = nullptr);

}  // namespace money
