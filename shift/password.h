#pragma once
// Cashier passwords are kept as salted slow hashes; a value still in clear text (from older
// desks) is accepted once and replaced by its hash at that login.

#include <QString>

namespace shift {

QString hashPassword(const QString& password);

enum class PasswordCheck { Wrong, Right, RightUpgrade };
// stored: CASHIER.PSW; typed: what the cashier typed (both compared trimmed).
PasswordCheck checkPassword(const QString& stored, const QString& typed);
bool isPasswordHash(const QString& stored);

}  // namespace shift
