#pragma once
// The sale window's debug view, the box "Информация" that Ctrl+D shows and hides: one page per
// set of the seat state with a button that fills its lists from the state built last and one
// that empties them (and two for every page at once), the log page of the seat-state builds,
// and "Проданное место": a seat typed and Enter list the instance's ticket segments on it
// (every seat when none is typed), Esc empties it. The lists are filled on request only: the
// view shows the state as it was when asked. The texts come from sale/seat_debug.h.

#include <QStringList>
#include <vector>

#include "sale/seat_debug.h"
#include "sale/ui/sale_pane.h"
#include "ui/rowsmodel.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace sale {

class DebugPane : public SalePane {
  Q_OBJECT

 public:
  DebugPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  void declare() override;

  // Ctrl+D.
  void toggle();
  // The window built the seat state again (a trip chosen, a sale, an annulment): the caption
  // follows and the log page gets a line.
  void seatStateBuilt();
  // The window was reset (the seat state emptied): the caption follows. What the lists and
  // the log hold stays until asked again.
  void reset();

  QGroupBox* GbInformation = nullptr;  // "Информация от ... до ..."
  QTabWidget* PcInformation = nullptr;
  QPushButton* BtFillAll = nullptr;
  QPushButton* BtClearAll = nullptr;
  QPlainTextEdit* MemoLog = nullptr;
  QLineEdit* EdSelSeat = nullptr;  // "Проданное место"
  QTableView* DBGSelSeat = nullptr;

  // The lists of each set page, in page order, and their buttons.
  struct SetPage {
    std::vector<QListWidget*> lists;
    QPushButton* fill = nullptr;
    QPushButton* clear = nullptr;
  };
  const std::vector<SetPage>& setPages() const { return pages_; }

 private:
  void fill(size_t page);
  void clear(size_t page);
  void showCaption();
  void listSoldSeat();
  void clearSoldSeat();

  std::vector<SetPage> pages_;
  ui::RowsModelOf<SoldSeatSegment>* sold_ = nullptr;
};

}  // namespace sale
