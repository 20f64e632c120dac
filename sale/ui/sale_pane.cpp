/*
 * Holds the form and the sale flow that every pane works through, and runs database steps so that
 * a db::Error becomes a message and false.
 */
#include "sale/ui/sale_pane.h"

#include "base/messages.h"

namespace sale {

SalePane::SalePane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : QWidget(parent), form_(form), flow_(flow) {}

bool SalePane::guarded(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
    return false;
  }
}

}  // namespace sale
