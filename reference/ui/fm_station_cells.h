#pragma once
// The station directory's cells and fields, shared by the window's layout and its actions.

#include <QLineEdit>
#include <QString>
#include <optional>

namespace reference::station_cells {

inline QString unit(bool fix) {
  return fix ? QStringLiteral("руб") : QStringLiteral(" % ");
}

inline QString number(const std::optional<double>& v) {
  return v ? QString::number(*v, 'f', 2) : QString();
}

inline QString len(double v) {
  return QString::number(v, 'f', 2);
}

inline QLineEdit* edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

}  // namespace reference::station_cells
