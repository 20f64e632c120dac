#pragma once
// The sale window's seat pane: the booking code (its buy-out comes with the bookings), the
// seat proposed or typed and checked when it is left, the seat map (all seats, or the free
// ones) to look at or to pick a seat from, and the pieces of baggage. The seat field is
// switched off where the station does not choose seats (SETTING.HIDE_SEAT).

#include "sale/ui/sale_pane.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QTableWidget;

namespace sale {

class SeatPane : public SalePane {
  Q_OBJECT

 public:
  SeatPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  void declare() override;
  // Whether seats are chosen at this station.
  void setSeatsChosen(bool on);
  bool seatEnabled() const;

  void reset();
  // Puts the rules' proposal into the seat field (0: none; negative: a transit place, which
  // cannot be typed over).
  void propose(int seat);
  void clearBaggage();
  void focusSeat();
  void focusBaggage();

  QString seatText() const;
  QString bookingCode() const;
  // The booking code field and its caption shown (a buy-out), focused.
  void showBookingCode();
  // The seat of a group: put in, not to be typed over.
  void fixSeat(int seat);
  QString baggageText() const;
  // The seat map for a look from another field (the group's seat count).
  void showMap(bool freeView) { showSeatMap(freeView, false); }
  void hideMap() { hideSeatMap(); }
  // The seat map to add seats to a group from: Enter on a seat offers it (groupSeatChosen)
  // and the map stays for the next one; Esc leaves it (groupMapLeft).
  void showGroupMap(bool freeView);
  // The group map read again after a seat joined, the cursor where it was.
  void refreshGroupMap();

  QLabel* sbPrev = nullptr;
  QLineEdit* EdKod_Prev = nullptr;
  QLineEdit* EdPlace = nullptr;
  QLabel* LDopKol = nullptr;
  QGroupBox* GbSeat = nullptr;  // "Салон"
  QCheckBox* CbAllInfo = nullptr;
  QTableWidget* sgSeat = nullptr;
  QLineEdit* EdBg = nullptr;

 signals:
  // The seat state was read again (the window updates what depends on it).
  void seatsShown();
  // Enter on a blank seat field: the window starts again.
  void resetRequested();
  // The typed seat was refused, or F8 in the baggage: back to the seat or the category.
  void seatOrCategoryRequested();
  void categoryRequested();
  void dateRequested();
  void annulRequested();
  // The baggage is confirmed.
  void baggageConfirmed();
  // Enter in the booking code field.
  void bookingCodeEntered();
  // F6 in the seat field: seats for a group.
  void groupRequested();
  void groupSeatChosen(int seat);
  void groupMapLeft();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* LDopKolCaption = nullptr;
  bool seatEnter();
  void showSeatMap(bool freeView, bool choose);
  void hideSeatMap();
  void takeSeatCell();
  bool baggageEnter();
  void showAdditionalSeats();

  bool groupSeat_ = false;  // the seat is the group's, held by its placeholder
  bool groupPick_ = false;  // the map adds seats to the group
  bool groupFreeView_ = false;
};

}  // namespace sale
