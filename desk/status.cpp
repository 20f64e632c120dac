/*
 * Builds the desk's status line from the data module. registerState picks one of four states from
 * CHECK_INF and the fiscal register's fields. statusLine joins the station, desk, cashier, that
 * state and the current time with separators, and leaves out the first three while they are blank
 * or zero.
 */
#include "desk/status.h"

#include <QStringList>

#include "desk/dmst.h"

namespace desk {

RegisterState registerState(const TDmSt& dm) {
  // With CHECK_INF off, the line says debug mode whatever the device reports.
  if (!dm.QSetting.flag(QStringLiteral("CHECK_INF"))) return RegisterState::Debug;
  if (dm.Fp.FpConnected)
    return dm.Fp.FpEmulator ? RegisterState::Emulator : RegisterState::Connected;
  // When FpConnected is false, a driver object that OleDriver reports present still counts as
  // connected.
  return dm.Fp.OleDriver() ? RegisterState::Connected : RegisterState::NotConnected;
}

QString statusLine(const TDmSt& dm, const QDateTime& now) {
  QStringList parts;
  if (!dm.QSetting.NStation.trimmed().isEmpty()) parts << dm.QSetting.NStation.trimmed();
  // Desk and cashier appear only with positive keys, and the cashier also needs a non-blank name.
  if (dm.CurCheckOut > 0) parts << QStringLiteral("Касса %1").arg(dm.CurCheckOut);
  if (dm.CurCashier > 0 && !dm.CashierName.trimmed().isEmpty())
    parts << QStringLiteral("Кассир ") + dm.CashierName.trimmed();
  switch (registerState(dm)) {
    case RegisterState::Debug:
      parts << QStringLiteral("Режим отладки: регистратор не используется");
      break;
    case RegisterState::NotConnected:
      parts << QStringLiteral("Регистратор не подключен");
      break;
    case RegisterState::Connected:
      parts << QStringLiteral("Регистратор подключен");
      break;
    case RegisterState::Emulator:
      parts << QStringLiteral("ЭМУЛЯТОР регистратора");
      break;
  }
  // The time is shown to the minute.
  parts << now.toString(QStringLiteral("dd.MM.yyyy hh:mm"));
  return parts.join(QStringLiteral("  |  "));
}

}  // namespace desk
