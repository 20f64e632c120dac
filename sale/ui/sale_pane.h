#pragma once
// What the panes of the sale window share. A pane is one part of the window (destination,
// trip list, category, seat, passenger, payment): it owns its widgets, their hints and keys,
// declares its fields on the window's FormBase in focus order and calls the sale rules for
// what concerns only its own fields. What crosses panes (which field comes next, the resets,
// the confirmation) it hands to the window through its signals; a pane never reaches into
// another pane.

#include <QLabel>
#include <QWidget>
#include <functional>

#include "sale/sale_flow.h"
#include "ui/formbase.h"

namespace sale {

class SalePane : public QWidget {
  Q_OBJECT

 public:
  SalePane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  // Appends the pane's fields, in focus order, and their keys to the form. Called once, in the
  // order the panes follow each other.
  virtual void declare() = 0;

 protected:
  // A key of one field.
  void keyIn(QWidget* field, QKeyCombination combo, ui::FormBase::Action action) {
    form_.key(combo, std::move(action), field);
  }
  void escIn(QWidget* field, ui::FormBase::Action action) {
    form_.escape(std::move(action), field);
  }
  // Runs a step that reads or writes the database; a database error is shown to the cashier
  // and false returned. Does not throw db::Error.
  static bool guarded(const std::function<void()>& step);

  ui::FormBase& form_;
  SaleFlow& flow_;
};

// The width of the captions' column, the same in every pane so that the fields line up.
inline constexpr int kCaptionWidth = 130;

inline QLabel* paneLabel(QWidget* parent, const QString& text = {}) {
  return new QLabel(text, parent);
}

}  // namespace sale
