#include "shift/login.h"

#include <QDebug>
#include <cmath>

#include "base/messages.h"
#include "base/money.h"
#include "desk/rights.h"
#include "money/journal.h"
#include "money/operation.h"
#include "money/zperiod.h"
#include "shift/password.h"

namespace shift {

namespace {

// Wrong passwords in a row after which a personnel number is refused for a while (the
// database keeps the count and the minute: LOGIN_FAILED, LOGIN_PASSWORD).
constexpr int kFailsBeforeLock = 5;

QString lockedMessage(int seconds) {
  return QStringLiteral(" Табельный номер заблокирован, повторите через %1 с ").arg(seconds);
}

}  // namespace

void LoginService::refuse(const QString& nomer, const QString& why) {
  // The log names the number and the reason, never what was typed.
  dm_.WriteLog(QStringLiteral("Вход отклонен: табельный номер %1: %2").arg(nomer.trimmed(), why),
               dm_.CurCheckOut);
}

int LoginService::readStoredPassword() {
  auto row = dm_.DbStation.first("SELECT PSW, LOCKED_S FROM LOGIN_PASSWORD(?)", {cashier_});
  storedPsw_ = row ? row->toString("PSW").trimmed() : QString();
  return row ? row->toInt("LOCKED_S") : 0;
}

namespace {
bool hasHolderColumns(db::Database& db);
QString freeForThisAttachment(const QString& table);

// The cashier's in-work flag is set but the attachment that set it is gone.
bool heldByADeadAttachment(db::Database& db, int cashier) {
  if (!hasHolderColumns(db)) return false;
  return db.scalar(QStringLiteral("SELECT COUNT(*) FROM CASHIER WHERE (CASHIER = ?) AND "
                                  "(IN_WORK = 'T') AND (IN_WORK_ATT IS DISTINCT FROM "
                                  "CURRENT_CONNECTION) AND ") +
                       freeForThisAttachment(QStringLiteral("CASHIER")),
                   {cashier})
             .toInt() > 0;
}
}  // namespace

LoginService::Step LoginService::checkNomer(const QString& nomer) {
  auto& msg = base::messages();
  cashier_ = 0;
  storedPsw_.clear();
  try {
    auto row = dm_.DbStation.first("SELECT * FROM CASHIER WHERE NOMER = ?", {nomer});
    if (!row) {
      refuse(nomer, QStringLiteral("нет такого номера"));
      msg.showMessage(QStringLiteral(" Отсутствует табельный номер "));
      return Step::StayOnNomer;
    }
    // A fired cashier is refused as one without the right to work at a desk.
    if (!desk::hasRight(*row, desk::Right::Kassa)) {
      refuse(nomer,
             row->flag("FIRED") ? QStringLiteral("уволен") : QStringLiteral("нет права KASSA"));
      msg.showMessage(QStringLiteral(" Нет доступа для работы на кассе "));
      return Step::StayOnNomer;
    }
    // A flag whose holder died with its workstation does not lock the cashier out; the claim
    // at the end of the login takes it over.
    if (row->flag("IN_WORK") && !heldByADeadAttachment(dm_.DbStation, row->toInt("CASHIER"))) {
      refuse(nomer, QStringLiteral("уже работает на кассе %1").arg(row->toInt("CHECKOUT")));
      msg.showMessage(QStringLiteral(" Работает на кассе ") +
                      dm_.GetCheckOutName(row->toInt("CHECKOUT")));
      return Step::StayOnNomer;
    }
    cashier_ = row->toInt("CASHIER");
    const int locked = readStoredPassword();
    if (locked > 0) {
      refuse(nomer, QStringLiteral("заблокирован после неверных паролей"));
      msg.showMessage(lockedMessage(locked));
      cashier_ = 0;
      storedPsw_.clear();
      return Step::StayOnNomer;
    }
    nomer_ = row->toString("NOMER");
    name_ = row->toString("NAME");
    return Step::AskPassword;
  } catch (const db::Error& e) {
    cashier_ = 0;
    storedPsw_.clear();
    msg.showMessage(e.text());
    return Step::StayOnNomer;
  }
}

LoginService::Step LoginService::checkPassword(const QString& typed) {
  auto& msg = base::messages();
  if (cashier_ == 0) return Step::StayOnNomer;
  if (typed.trimmed().isEmpty()) {
    msg.showMessage(QStringLiteral(" Не указан пароль "));
    return Step::StayOnPassword;
  }
  // F3: what is typed is the new password, asked for twice.
  if (changing_) return Step::ConfirmNew;
  PasswordCheck check = PasswordCheck::Wrong;
  try {
    // Read again: another desk may have counted wrong passwords for the number meanwhile.
    const int locked = readStoredPassword();
    if (locked > 0) {
      refuse(nomer_, QStringLiteral("заблокирован после неверных паролей"));
      msg.showMessage(lockedMessage(locked));
      cashier_ = 0;
      storedPsw_.clear();
      return Step::StayOnNomer;
    }
    if (storedPsw_.isEmpty()) return Step::ConfirmNew;
    check = shift::checkPassword(storedPsw_, typed);
    if (check == PasswordCheck::Wrong) {
      db::Database::Transaction t(dm_.DbStation);
      const int fails =
          dm_.DbStation.scalar("EXECUTE PROCEDURE LOGIN_FAILED(?)", {cashier_}).toInt();
      t.commit();
      refuse(nomer_, QStringLiteral("неверный пароль (%1 подряд)").arg(fails));
      if (fails >= kFailsBeforeLock) {
        msg.showMessage(lockedMessage(60));
        cashier_ = 0;
        storedPsw_.clear();
        return Step::StayOnNomer;
      }
      msg.showMessage(QStringLiteral(" Не верно указан пароль "));
      return Step::StayOnPassword;
    }
    db::Database::Transaction t(dm_.DbStation);
    dm_.DbStation.exec("EXECUTE PROCEDURE LOGIN_PASSED(?)", {cashier_});
    if (check == PasswordCheck::RightUpgrade) {
      storedPsw_ = hashPassword(typed);
      dm_.DbStation.exec("UPDATE CASHIER SET PSW = ? WHERE CASHIER = ?", {storedPsw_, cashier_});
    }
    t.commit();
  } catch (const db::Error& e) {
    msg.showMessage(e.text());
    return Step::StayOnPassword;
  }
  return loggedIn(completeLogin());
}

LoginService::Step LoginService::setNewPassword(const QString& password,
                                                const QString& confirmation) {
  auto& msg = base::messages();
  if (cashier_ == 0) return Step::StayOnNomer;
  if (password.trimmed() != confirmation.trimmed() || password.trimmed().isEmpty()) {
    msg.showMessage(QStringLiteral(" Ошибка при назначении пароля "));
    return Step::StayOnPassword;
  }
  if (changing_) {
    // A change from the menu: the new hash replaces the old one in one update, and the
    // cashier goes back to the menu still logged in.
    try {
      db::Database::Transaction t(dm_.DbStation);
      const QString hash = hashPassword(confirmation);
      dm_.DbStation.exec("UPDATE CASHIER SET PSW = ? WHERE CASHIER = ?", {hash, cashier_});
      t.commit();
      storedPsw_ = hash;
    } catch (const db::Error& e) {
      msg.showMessage(e.text());
      return Step::StayOnPassword;
    }
    changing_ = false;
    return Step::Menu;
  }
  try {
    db::Database::Transaction t(dm_.DbStation);
    storedPsw_ = hashPassword(confirmation);
    dm_.DbStation.exec("UPDATE CASHIER SET PSW = ?, IN_WORK = 'F', CHECKOUT = 0 WHERE CASHIER = ?",
                       {storedPsw_, cashier_});
    t.commit();
  } catch (const db::Error& e) {
    msg.showMessage(e.text());
    return Step::StayOnPassword;
  }
  return loggedIn(completeLogin());
}

QString LoginService::floatPendingText(int period) const {
  return QStringLiteral(
             " Внос остатка периода %1 не подтвержден. Сверьте с журналом кассового аппарата ")
      .arg(period);
}

LoginService::FloatResult LoginService::putFloat(int period) {
  auto& msg = base::messages();
  db::Database& db = dm_.DbStation;
  const int desk = dm_.CurCheckOut;
  const double amount = dm_.CheckboxRest();
  const QString amountText = base::moneyText(amount);
  const money::FloatState state = money::FloatStateOf(db, period);
  if (state == money::FloatState::PutIn) return FloatResult::Skipped;
  if (state == money::FloatState::Pending) {
    msg.showMessage(floatPendingText(period));
    return FloatResult::Skipped;
  }
  // The record first: from here no login puts this period's float in again until the
  // register refused it.
  const bool guarded = state == money::FloatState::None;
  if (guarded && !money::MarkFloatPending(db, period)) return FloatResult::Skipped;

  bool unanswered = false;
  auto cashIn = [&]() {
    if (!reg_.FpConnected()) return true;
    msg.showMessage(QStringLiteral("Внос денег в кассовый аппарат Mars "));
    if (reg_.FpServiceCash(false, amount)) return true;
    unanswered = reg_.LastCashUnanswered();
    msg.showMessage(QStringLiteral("Ошибка при внесении суммы в кассу"));
    return false;
  };
  auto record = [&]() {
    db.exec("INSERT INTO IN_MONEY(CASHIER,CHECKOUT,SUMMA,INF,CHECK_INF,Z_OTCH) VALUES(?,?,?,?,1,?)",
            {cashier_, desk, amountText.toDouble(), QStringLiteral("Автоматический внос остатка"),
             period});
    if (guarded) money::SetFloatState(db, period, money::FloatState::PutIn);
  };
  // The register first, the database second (money/operation.h).
  QString error;
  switch (money::registerThenRecord(
      db, cashier_, desk, cashIn, record,
      QStringLiteral("Внос остатка %1 периода %2 не записан").arg(amountText).arg(period),
      &error)) {
    case money::StepResult::Recorded:
      return FloatResult::PutIn;
    case money::StepResult::NotRecorded:
      // The register holds the float; its record stays pending and the journal has it.
      msg.showMessage(
          QStringLiteral(" Внос остатка %1 не записан в базу: %2 ").arg(amountText, error));
      return FloatResult::Unknown;
    case money::StepResult::Refused:
      break;
  }
  if (unanswered) {
    money::journalRetried(db, cashier_, desk,
                          {0, 0,
                           QStringLiteral("Внос остатка %1 периода %2: нет ответа, сверить")
                               .arg(amountText)
                               .arg(period)});
    msg.showMessage(floatPendingText(period));
    return FloatResult::Unknown;
  }
  // Refused by the register: nothing was put in, the next login may try again.
  if (guarded &&
      !money::retried(db, [&] { money::SetFloatState(db, period, money::FloatState::None); }))
    qWarning() << "the float of period" << period << "stays pending after a refusal";
  return FloatResult::Refused;
}

LoginService::Step LoginService::loggedIn(Step step) {
  if (step == Step::Menu && afterLogin) afterLogin();
  return step;
}

namespace {

// Whether the database records which attachment holds a desk or a cashier in work
// (CHECKOUT/CASHIER.IN_WORK_ATT); a database made before has only the flags.
bool hasHolderColumns(db::Database& db) {
  return db.scalar(
               "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CHECKOUT' "
               "AND RDB$FIELD_NAME = 'IN_WORK_ATT'")
             .toInt() > 0;
}

// The condition under which a workstation may set IN_WORK on a row: nobody holds it, this
// attachment holds it already, or it is held by an attachment that no longer exists. An
// attachment of another database user is never judged gone: a user who is not an
// administrator does not see other users' attachments in MON$ATTACHMENTS.
QString freeForThisAttachment(const QString& table) {
  return QStringLiteral(
             "((IN_WORK IS DISTINCT FROM 'T') OR (IN_WORK_ATT = CURRENT_CONNECTION) OR "
             "((IN_WORK_ATT IS NOT NULL) AND (IN_WORK_USER = CURRENT_USER) AND NOT EXISTS "
             "(SELECT 1 FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID = %1.IN_WORK_ATT)))")
      .arg(table);
}

}  // namespace

LoginService::Step LoginService::completeLogin() {
  auto& msg = base::messages();
  const int desk = dm_.CurCheckOut;
  try {
    auto owner = dm_.DbStation.first("SELECT * FROM RET_Z_CASHIER(?)", {desk});

    if (registerInUse()) {
      if (!reg_.ConnectRegister()) {
        msg.showMessage(QStringLiteral(" Не удалось подключить кассовый аппарат"));
        return Step::CloseWindow;
      }
      const int other = owner ? owner->toInt("RCASHIER") : 0;
      if (owner && other != 0 && other != cashier_) {
        if (owner->toInt("RCHECK") >= 1) {
          QString nomer, name;
          dm_.GetCashierInfo(other, nomer, name);
          msg.showMessage(QStringLiteral(" Нет доступа на данный кассовый аппарат . Доступ у ") +
                          name);
          return Step::StayOnNomer;
        }
        // The new period stands before its float is asked of the register, so the float's
        // record is written first here too; a refused float leaves the period empty.
        db::Database::Transaction t(dm_.DbStation);
        const int period =
            dm_.DbStation.scalar("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {cashier_, desk}).toInt();
        t.commit();
        if (dm_.CheckboxRest() > 0) {
          const FloatResult put = putFloat(period);
          if (put == FloatResult::Refused) return Step::StayOnNomer;
          if (put == FloatResult::PutIn)
            msg.showMessage(QStringLiteral("Внесен остаток ") +
                            base::moneyText(dm_.CheckboxRest()) + QStringLiteral(" руб "));
        }
      }
    }

    // Each flag is tested and set in one statement, so two workstations cannot both find it
    // free; the attachment that sets it is recorded, and a flag left by a workstation that
    // died (its attachment is gone) counts as free.
    const bool holders = hasHolderColumns(dm_.DbStation);
    const QString setHolder = holders ? QStringLiteral(
                                            ", IN_WORK_ATT = CURRENT_CONNECTION, "
                                            "IN_WORK_USER = CURRENT_USER")
                                      : QString();
    const auto freeHere = [&](const QString& table) {
      return holders ? freeForThisAttachment(table)
                     : QStringLiteral("(IN_WORK IS DISTINCT FROM 'T')");
    };
    {
      db::Database::Transaction t(dm_.DbStation);
      const int claimed =
          dm_.DbStation.exec("UPDATE CASHIER SET IN_WORK = 'T', CHECKOUT = ?" + setHolder +
                                 " WHERE (CASHIER = ?) AND " + freeHere("CASHIER"),
                             {desk, cashier_});
      t.commit();
      if (claimed != 1) {
        // Another workstation logged the cashier in since the personnel number was checked.
        const int at =
            dm_.DbStation.scalar("SELECT CHECKOUT FROM CASHIER WHERE CASHIER = ?", {cashier_})
                .toInt();
        msg.showMessage(QStringLiteral(" Работает на кассе ") + dm_.GetCheckOutName(at));
        return Step::StayOnNomer;
      }
    }
    dm_.CurCashier = cashier_;
    dm_.CashierNomer = nomer_;
    dm_.CashierName = name_;

    if (registerInUse()) {
      {
        db::Database::Transaction t(dm_.DbStation);
        const int claimed =
            dm_.DbStation.exec("UPDATE CHECKOUT SET IN_WORK = 'T'" + setHolder +
                                   " WHERE (CHECKOUT = ?) AND " + freeHere("CHECKOUT"),
                               {desk});
        t.commit();
        if (claimed != 1 &&
            dm_.DbStation.scalar("SELECT COUNT(*) FROM CHECKOUT WHERE CHECKOUT = ?", {desk})
                    .toInt() > 0) {
          msg.showMessage(QStringLiteral(" Данный кассовый аппарат уже в работе "));
          return Step::CloseWindow;
        }
        deskFlagSet_ = claimed == 1;
      }
      // Money is never recorded outside a register period: open one when the cashier has
      // none at this desk yet.
      int period = money::ZPeriodOf(dm_.DbStation, cashier_, desk).period;
      if (period == 0) {
        db::Database::Transaction t(dm_.DbStation);
        period =
            dm_.DbStation.scalar("EXECUTE PROCEDURE INS_Z_OTCH(?, ?)", {cashier_, desk}).toInt();
        t.commit();
      }
      // The float's record decides whether it went in; an empty period (the amount carried
      // over after a Z report counts as money) is where it goes.
      const money::FloatState floatState = money::FloatStateOf(dm_.DbStation, period);
      const double balance = money::ZPeriodCash(dm_.DbStation, desk, cashier_, period);
      if (floatState == money::FloatState::Pending) {
        msg.showMessage(floatPendingText(period));
      } else if (floatState != money::FloatState::PutIn && dm_.CheckboxRest() > 0 &&
                 std::llround(balance * 100) == 0) {
        if (putFloat(period) == FloatResult::PutIn)
          msg.showMessage(QStringLiteral("Внесен остаток ") + base::moneyText(dm_.CheckboxRest()) +
                          QStringLiteral(" руб "));
      }
    }
    return Step::Menu;
  } catch (const db::Error& e) {
    msg.showMessage(e.text());
    return Step::StayOnNomer;
  }
}

LoginService::Step LoginService::changePassword() {
  if (!base::messages().askYesNo(QStringLiteral("Пароль будет изменен "), true)) return Step::Menu;
  // The stored password stands until the new one is confirmed: the cashier stays logged in
  // and the desk in work meanwhile.
  changing_ = true;
  return Step::StayOnPassword;
}

void LoginService::releaseCashier(const QString& nomer) {
  if (nomer.trimmed().isEmpty()) return;
  try {
    const QString holder = hasHolderColumns(dm_.DbStation)
                               ? QStringLiteral(", IN_WORK_ATT = NULL, IN_WORK_USER = NULL")
                               : QString();
    db::Database::Transaction t(dm_.DbStation);
    dm_.DbStation.exec(
        "UPDATE CASHIER SET IN_WORK = 'F', CHECKOUT = 0" + holder + " WHERE NOMER = ?",
        {nomer.trimmed()});
    t.commit();
    base::messages().showMessage(QStringLiteral(" Готово "));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
}

void LoginService::reinitRegister() {
  base::messages().showMessage(reg_.ReinitRegister()
                                   ? QStringLiteral(" Готово ")
                                   : QStringLiteral(" Ошибка при инициализации кассы  "));
}

bool LoginService::waitForKey(int position, const QString& message, int maxTries) {
  if (!registerInUse() || reg_.FpConnected()) return true;
  for (int i = 0; i < maxTries; ++i) {
    if (reg_.GetPrinterKeyPosition() == position) return true;
    // The cashier turns the key and tries again, or gives up.
    if (!base::messages().askYesNo(message, true)) return false;
  }
  return false;
}

void LoginService::closeSequence() {
  if (closed_) return;
  closed_ = true;
  try {
    // Only what this workstation holds is cleared: a second workstation started with the
    // same desk number must not free the desk of the one at work. With the holder recorded
    // that is the rows its attachment set (after a lost connection it holds nothing, and
    // the flags it left are free anyway).
    const bool holders = dm_.DbStation.isOpen() && hasHolderColumns(dm_.DbStation);
    const QString mine =
        holders ? QStringLiteral(" AND (IN_WORK_ATT = CURRENT_CONNECTION)") : QString();
    const QString clearHolder =
        holders ? QStringLiteral(", IN_WORK_ATT = NULL, IN_WORK_USER = NULL") : QString();
    if (dm_.CurCashier != 0) {
      db::Database::Transaction t(dm_.DbStation);
      dm_.DbStation.exec("UPDATE CASHIER SET IN_WORK = 'F', CHECKOUT = 0" + clearHolder +
                             " WHERE (CASHIER = ?)" + mine,
                         {dm_.CurCashier});
      t.commit();
    }
    if (registerInUse()) {
      reg_.ReleaseRegister();
      if (deskFlagSet_) {
        db::Database::Transaction t(dm_.DbStation);
        dm_.DbStation.exec(
            "UPDATE CHECKOUT SET IN_WORK = 'F'" + clearHolder + " WHERE (CHECKOUT = ?)" + mine,
            {dm_.CurCheckOut});
        t.commit();
      }
    }
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  dm_.clearLoginState();
}

}  // namespace shift
