#pragma once
// "Сверка с журналом кассового аппарата": the tickets and refunds whose receipt outcome is
// unknown, with what is known of each (ticket, instance, seat, amount, time, cashier, desk and
// the journal's lines about it), and the outcome the user found in the register's journal:
//   Enter in the number field: registered with that number;
//   F8: not printed (for a sale the user is asked, separately, whether the ticket goes and its
//       seat is freed; otherwise it stays on its seat, decided);
//   Esc: close.
// The rules are money::RecordReconciliation; this window only asks and shows. Each decision is
// journalled there; the seat counts of the instance are brought up to date here.

#include <vector>

#include "money/reconcile.h"
#include "ui/formdialog.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace desk {
class TDmSt;
}

namespace sale {

class TFmReconcile : public ui::FormDialog {
  Q_OBJECT

 public:
  explicit TFmReconcile(desk::TDmSt& dm, QWidget* parent = nullptr);

  QListWidget* lbTickets = nullptr;
  QLabel* LJournal = nullptr;
  QLineEdit* EdCheck = nullptr;

  // Reads the list again (after each decision and when opened).
  void reload();
  const std::vector<money::ReconcileTicket>& tickets() const { return tickets_; }

 private:
  const money::ReconcileTicket* current() const;
  void showCurrent();
  bool registered();
  void notPrinted();
  void decide(const money::ReconcileTicket& t, const money::ReconcileDecision& d);

  desk::TDmSt& dm_;
  std::vector<money::ReconcileTicket> tickets_;
};

}  // namespace sale
