#include "money/operation.h"

#include "desk/dmst.h"
#include "money/journal.h"

namespace money {

Desk deskOf(desk::TDmSt& dm, fiscal::Register& reg) {
  return {dm.DbStation,
          reg,
          dm.CurCashier,
          dm.CurCheckOut,
          [&dm](const QString& line) { return dm.WriteMoneyLog(line, dm.CurCheckOut); },
          dm.QSetting.flag(QStringLiteral("CHECK_INF"))};
}

StepResult registerThenRecord(db::Database& db, int cashier, int desk,
                              const std::function<bool()>& onRegister,
                              const std::function<void()>& record, const QString& notRecordedText,
                              QString* error) {
  if (!onRegister()) return StepResult::Refused;
  if (retried(db, record, kWriteAttempts, error)) return StepResult::Recorded;
  journalRetried(db, cashier, desk, {0, 0, notRecordedText});
  return StepResult::NotRecorded;
}

Result runOperation(const Desk& desk, Operation& op) {
  Result out;
  db::Database& db = desk.db;
  const bool recordFirst = op.order() == Order::RecordFirst;
  auto journalled = [&](int checkInf, const QString& text, int kind = 0) {
    journalRetried(db, desk.cashier, desk.checkout, {checkInf, op.journalTicket(), text, kind});
  };

  if (!desk.registerInUse) {
    // Debug mode: the operation stands without a receipt; the log line has no number.
    if (recordFirst && !op.record()) return out;
    out.recorded = true;
    if (desk.writeLog)
      desk.writeLog(op.logText() + logPiece(QStringLiteral("Код"), QString::number(op.logCode())));
    out.printed = false;
    out.outcome = Outcome::Registered;
    out.confirmed = recordFirst || retried(db, [&] { op.confirm(0); });
    return out;
  }

  if (recordFirst) {
    // The register must answer before anything is recorded for it.
    if (!desk.reg.docInfo().ok || !op.record()) return out;
  }
  out.recorded = true;

  const fiscal::Receipt receipt = op.receipt();
  const Registration reg =
      registerReceipt(desk.reg, receipt, op.logText(), op.logCode(), desk.writeLog,
                      op.readAgainWhenUnknown(), op.journalTicket());
  out.outcome = reg.outcome;
  out.lastCheckNo = reg.lastCheckNo;
  out.newCheckNo = reg.newCheckNo;

  switch (reg.outcome) {
    case Outcome::Registered:
      // From here the operation stands whatever else fails; the number is journalled with
      // its ticket when it cannot be written, so nothing removes it as unregistered.
      try {
        out.confirmed = retried(db, [&] { op.confirm(reg.newCheckNo); });
      } catch (const RecordGone&) {
        out.recordGone = true;
      }
      if (out.recordGone) {
        // The receipt printed for a record someone removed meanwhile: what is known goes to
        // the journal with the number, and the record comes back marked when it can.
        journalled(reg.newCheckNo, op.goneText(reg.newCheckNo), op.logCode());
        try {
          out.recreated = retried(db, [&] { op.recreate(reg.newCheckNo); });
        } catch (const RecordGone&) {
          out.recreated = false;
        }
      } else if (!out.confirmed) {
        journalled(reg.newCheckNo, op.notConfirmedText(reg.newCheckNo), op.logCode());
      }
      break;
    case Outcome::NotRegistered:
      if (recordFirst) {
        journalRetried(db, desk.cashier, desk.checkout, {});
        const QString text = op.undoText();
        if (!text.isEmpty()) journalled(0, text);
        retried(db, [&] { op.undo(); });
      }
      break;
    case Outcome::Unknown:
      retried(db, [&] { op.markForReconciliation(); });
      journalled(0, op.reconcileText());
      break;
  }
  return out;
}

}  // namespace money
