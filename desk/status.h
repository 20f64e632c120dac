#pragma once
// Where the cashier is: the line a main window shows so that whoever sits at the desk sees at a
// glance which station and desk this is, who is logged in, whether the receipts go to a
// register (a real one or the emulator) and the date and time.

#include <QDateTime>
#include <QString>

namespace desk {

class TDmSt;

// What the register line says.
enum class RegisterState { Debug, NotConnected, Connected, Emulator };
RegisterState registerState(const TDmSt& dm);

// "Хмельницький  |  Касса 1  |  Кассир Коваль Олена  |  Регистратор подключен  |
// 13.12.2026 11:50" (the station, desk and cashier left out while unknown).
QString statusLine(const TDmSt& dm, const QDateTime& now = QDateTime::currentDateTime());

}  // namespace desk
