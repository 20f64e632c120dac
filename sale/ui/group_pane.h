#pragma once
// The sale window's group of seats (F6 in the seat field): how many seats, the seats held for
// the group ("Места для резерва "), and ДА / НЕТ: sell them (one by one, or all with the same
// values) or give them up. The seats are picked and held by GroupSale (sale/group_sale.h); the
// confirmation sells the last seat of the queue by filling its placeholder.

#include <functional>

#include "sale/group_sale.h"
#include "sale/ui/sale_pane.h"

class QGroupBox;
class QLineEdit;
class QTableWidget;

namespace sale {

class GroupPane : public SalePane {
  Q_OBJECT

 public:
  GroupPane(ui::FormBase& form, SaleFlow& flow, GroupSale& group, QWidget* parent);

  void declare() override;

  // The seat field's number, where the search for free seats starts (Enter).
  std::function<int()> seatField;

  // F6 in the seat field: the number of seats asked for.
  void ask();
  // The held seats shown again (after a sale of one of them); hidden when none is left.
  void showGroup();
  void focusYes();
  // Cancels the group and hides the pane.
  void reset();
  // A seat picked on the seat map (ДА F5/Ctrl+F5) joins the group and is held at once; a seat
  // already in the group is not taken twice. False when it was not added (a failed hold
  // cancels the whole group and resets the window, as a failed pick does).
  bool addSeat(int seat);

  QLineEdit* EdKolSeat = nullptr;
  QGroupBox* GbReserve = nullptr;
  QTableWidget* sgReserve = nullptr;
  QLineEdit* EdYes = nullptr;
  QLineEdit* EdNo = nullptr;

 signals:
  // Seats are held; freshSum: the group's sum starts again from 0 (Enter, not F4).
  void held(bool freshSum);
  // ДА: sell the group, one seat per confirmation, or (all) every seat with the same values.
  void sellRequested(bool all);
  void backRequested();
  void resetRequested();
  void closeRequested();
  // F2 / Ctrl+F2 / F3 in the seat-count field: the seat map (all seats, free ones) or none.
  void seatMapRequested(bool freeView);
  void seatMapHidden();
  // F5 / Ctrl+F5 in ДА: the seat map to add seats to the group from.
  void groupMapRequested(bool freeView);

 private:
  bool pick(int start, bool freshSum);
  void cancelAnd(void (GroupPane::*after)());

  GroupSale& group_;
};

}  // namespace sale
