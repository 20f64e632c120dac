#pragma once
// "Наличие доверенности": the powers of attorney of a carrier for a route and a date, read
// from the report database (opened for the dialog when it was closed, and closed again after
// it), searched by the holder's name; Enter takes the row, Esc nothing.

#include <QDate>
#include <optional>
#include <utility>

#include "backoffice/report_base.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QLineEdit;
class QTableView;

namespace desk {
class TDmSt;
}

namespace backoffice {

class TFmProxy : public ui::FormDialog {
  Q_OBJECT

 public:
  // carrier: the carrier's report code; route: the route's NOMER_MNST.
  TFmProxy(desk::TDmSt& dm, int carrier, int route, const QDate& date, QWidget* parent = nullptr);

  // False when the report database could not be opened (the dialog is not to be shown).
  bool ready() const { return report_.ok(); }
  std::optional<std::pair<int, QString>> chosen() const { return chosen_; }
  const std::vector<ProxyRow>& rows() const { return model_->rows(); }
  void reload();

  QLineEdit* EdDate;
  QLineEdit* EdCarrier;
  QLineEdit* EdRoute;
  QLineEdit* EdFind;
  QTableView* DBGProxy;

 private:
  void choose();

  desk::TDmSt& dm_;
  ReportBaseUse report_;
  int carrier_, route_;
  QDate date_;
  std::optional<std::pair<int, QString>> chosen_;
  ui::RowsModelOf<ProxyRow>* model_;
};

// The power of attorney chosen: its key and holder; 0 and an empty name when none was
// chosen or the report database could not be opened (said to the cashier).
std::pair<int, QString> ChooseProxy(desk::TDmSt& dm, int carrier, int route, const QDate& date,
                                    QWidget* parent = nullptr);

}  // namespace backoffice
