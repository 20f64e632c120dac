#pragma once
// "Контрольная лента по Z-отчету": the register periods of the station (filtered by cashier,
// desk, date and state) and the control tape of one of them — the desk's daily log read back
// and checked against the database (money/control_tape.h). Enter on a period shows its tape
// (as a chooser, it returns the period instead); "Найти" reads one day's log of a desk; the
// error list holds the lines whose operation the database lacks and, after "Проверить на
// отсутствие чека", the gaps in the register's numbers. Nothing here writes.

#include <QDate>
#include <optional>

#include "money/control_tape.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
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
  void refreshPeriods();

  QLineEdit* EdCashier;
  QLineEdit* EdCheckOut;
  QCheckBox* ChZDat;
  QDateEdit* DtZ;
  QComboBox* CbInf;
  QTableView* DBGZ;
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
  void findDay();
  void showTape(ControlTape tape);
  void checkMissing();
  void gotoError();

  desk::TDmSt& dm_;
  Mode mode_;
  std::optional<ZPeriodRow> chosen_;
  ControlTape tape_;
  ui::RowsModelOf<ZPeriodRow>* periodsModel_;
  ui::RowsModelOf<TapeRow>* tapeModel_;
  ui::RowsModelOf<TapeRow>* codeModel_;
};

// The chooser of a register period for a date; nothing when left with Esc.
std::optional<ZPeriodRow> ChooseZPeriod(desk::TDmSt& dm, const QDate& date,
                                        QWidget* parent = nullptr);

}  // namespace money
