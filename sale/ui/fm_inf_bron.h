#pragma once
// The booking information window (F6 in the sale window's trip list): the bookings standing
// on the trip's instance of the chosen date, with when each was made, its seat, code, kind and
// name. Read only; closed with the window's close button (or Esc, F10).

#include <QDate>
#include <vector>

#include "sale/sale_flow.h"
#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QDateEdit;
class QLineEdit;
class QTableView;

namespace sale {

class TFmInfBron : public ui::FormDialog {
  Q_OBJECT

 public:
  TFmInfBron(const QString& tripNomer, const QDate& date, std::vector<BookingInfo> rows,
             QWidget* parent = nullptr);

  QLineEdit* EdCruise = nullptr;
  QDateEdit* DtCruise = nullptr;
  QTableView* DBGBron = nullptr;

 private:
  ui::RowsModelOf<BookingInfo>* model_ = nullptr;
};

}  // namespace sale
