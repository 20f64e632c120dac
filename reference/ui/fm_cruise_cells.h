#pragma once
// The trip directory's cells, grid columns and edit guard, shared by the window's layout and its
// actions.

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

#include "reference/ui/fm_cruise.h"
#include "reference/ui/routes_rate_menu.h"

namespace reference::cruise_cells {

inline const QString kDateForm = QStringLiteral("dd.MM.yyyy");

// Midnight is shown as an empty cell.
inline QString timeCell(const QTime& t) {
  return t.isValid() && t != QTime(0, 0) ? t.toString(QStringLiteral("HH:mm")) : QString();
}
inline QString numberCell(int n) {
  return n ? QString::number(n) : QString();
}
inline QString dateCell(const QDate& d) {
  return d.isValid() ? d.toString(kDateForm) : QString();
}
inline QString optionalCell(const std::optional<int>& n) {
  return n ? QString::number(*n) : QString();
}

// The stop grid's columns that Enter edits.
constexpr int kColArrival = 0, kColParking = 1, kColDeparture = 2, kColDistance = 3,
              kColStation = 4;
constexpr int kTimePage = 1;

}  // namespace reference::cruise_cells

namespace reference {

// Both halves of the window run their edits through it, so it stands where both see it.
template <class F>
void TFmCruise::guarded(F&& f) {
  try {
    f();
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
}

}  // namespace reference
