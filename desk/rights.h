#pragma once
// A cashier's rights, read from the CASHIER row (the flags KASSA, ADM, BUH, DISP, MANAGER),
// checked in one place with one message. A cashier marked FIRED has no right at all. The
// database enforces the same line with its roles (ST_DESK, ST_ADMIN): this check is what
// the cashier sees before the database would refuse.

#include <QString>

#include "db/database.h"

namespace desk {

class TDmSt;

enum class Right { Kassa, Adm, Buh, Disp, Manager };

// The CASHIER column of a right ("ADM", ...).
QString rightColumn(Right right);
// Whether the row grants the right (false for a fired cashier). Never throws.
bool hasRight(const db::Row& cashier, Right right);
// The cashier's row read from db; false when there is none. Throws db::Error.
bool hasRight(db::Database& db, int cashier, Right right);

// The message every refusal shows.
QString noRightMessage();

// For an operation of the logged-in cashier: true when allowed; otherwise shows
// noRightMessage(), writes the refusal to the daily log and returns false. A database error
// counts as a refusal (shown, logged). Never throws.
bool requireRight(TDmSt& dm, Right right, const QString& operation);

}  // namespace desk
