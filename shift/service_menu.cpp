/*
 * Runs the fiscal register's service operations for the menu. Every entry except the copy first
 * asks registerReady, so debug mode reaches no driver. When automation() yields a driver, that
 * driver does the work, with a key wait where a report needs one, and the FiscalClient's Fp calls
 * are skipped; otherwise those calls do it. ZReportRun reads the cash in the register, takes out
 * all but the float, and closes the register period together with its database row. It then prints
 * a sales summary and tells the caller whether to close the workstation.
 */
#include "shift/service_menu.h"

#include <cmath>

#include "base/messages.h"
#include "base/money.h"
#include "money/journal.h"
#include "money/operation.h"
#include "money/zperiod.h"
#include "shift/login.h"

namespace shift {

namespace {
// Amounts are compared in whole kopecks so that binary fractions do not decide: 0.1 + 0.2 gives
// 30.000000000000004 here and rounds to 30.
qint64 kopecks(double v) {
  return std::llround(v * 100);
}
}  // namespace

bool ServiceMenu::registerReady() {
  if (dm_.QSetting.flag("CHECK_INF")) return true;
  base::messages().showMessage(
      QStringLiteral(" Работа в режиме отладки. Кассовый аппарат не подключен "));
  return false;
}

fiscal::AutomationDriver* ServiceMenu::automation() const {
  // Null while the driver service is connected, which sends every caller down its Fp path.
  return fp_.FpConnected ? nullptr : fp_.OleDriver();
}

void ServiceMenu::zeroReceipt() {
  if (!registerReady()) return;
  if (auto* d = automation()) {
    // Returning here keeps the Fp path from running after the driver already had its turn.
    if (!d->NullCheck()) fp_.ShowDriverError();
    return;
  }
  if (!fp_.FpZeroReceipt()) base::messages().showMessage(QStringLiteral("Ошибка при печати чека "));
}

void ServiceMenu::reportByDates() {
  if (!registerReady()) return;
  auto& msg = base::messages();
  QDate from, to;
  // Either dialog cancelled, or answered no (the default), ends the report with nothing sent.
  if (!msg.askDates(from, to)) return;
  if (!msg.askYesNo(QStringLiteral("Печать Z - отчета за ") + from.toString("dd.MM.yyyy") + " - " +
                        to.toString("dd.MM.yyyy"),
                    false))
    return;
  if (auto* d = automation()) {
    // A false from the key wait ends the report silently; the prompt names the position the key
    // must reach.
    if (!waitForKeyPosition(*d, 3, QStringLiteral(" Поставте ключ в положение Z "))) return;
    if (!d->PeriodicalFiscalReportDate(from, to)) fp_.ShowDriverError();
    return;
  }
  if (!fp_.FpReportByDate(from, to)) msg.showMessage(QStringLiteral("Ошибка при печати "));
}

void ServiceMenu::reportByNumbers() {
  if (!registerReady()) return;
  auto& msg = base::messages();
  int first = 0, last = 0;
  if (!msg.askNumbers(first, last)) return;
  if (!msg.askYesNo(QStringLiteral("Печать Z - c %1 по %2").arg(first).arg(last), false)) return;
  if (auto* d = automation()) {
    if (!waitForKeyPosition(*d, 3, QStringLiteral(" Поставте ключ в положение Z "))) return;
    if (!d->PeriodicalFiscalReport(first, last)) fp_.ShowDriverError();
    return;
  }
  if (!fp_.FpReportByNumber(first, last))
    msg.showMessage(QStringLiteral("Ошибка при печати документа"));
}

void ServiceMenu::cashInRegister() {
  if (!registerReady()) return;
  if (const auto text = reg_.cashInfoText()) base::messages().showMessage(*text);
}
void ServiceMenu::xReport() {
  if (!registerReady()) return;
  if (auto* d = automation()) {
    if (!waitForKeyPosition(*d, 2, QStringLiteral(" Установите ключ по положение X "))) return;
    if (!d->XReport()) fp_.ShowDriverError();
    return;
  }
  if (fp_.FpXReport()) base::messages().showMessage(QStringLiteral(" Ok "));
}

bool ServiceMenu::copyAllowed() const {
  return fp_.FpConnected;
}

void ServiceMenu::copyReceipt(bool last, const QString& number) {
  // Without the driver service the call does nothing and shows nothing.
  if (!copyAllowed()) return;
  int n = 0;
  if (!last) {
    if (number.trimmed().isEmpty()) {
      base::messages().showMessage(QStringLiteral("Отсутствует информация о чеке "));
      return;
    }
    n = number.trimmed().toInt();
  }
  if (fp_.FpCopyDoc(n)) base::messages().showMessage(QStringLiteral(" Готово "));
}

ServiceMenu::ZResult ServiceMenu::ZReportRun() {
  if (!registerReady()) return ZResult::Stopped;
  auto& msg = base::messages();
  db::Database& db = dm_.DbStation;
  const int cashier = dm_.CurCashier;
  const int desk = dm_.CurCheckOut;
  try {
    // The period is found before the register is asked anything, so a database error here stops
    // the report with the register untouched.
    const int period = money::ZPeriodOf(db, cashier, desk).period;

    const fiscal::DocInfo info = reg_.docInfo();
    if (!info.ok) return ZResult::Stopped;
    const double cash = info.cash;
    msg.showMessage(QStringLiteral("Денег в кассе ") + base::moneyField(cash));

    // The float stays in the drawer with either driver, so that the amount carried into the
    // next period is the cash really left there.
    const double rest = dm_.CheckboxRest();
    double takeOut = cash;
    if (rest > 0) {
      // With cash 1000.00 and a float of 150, takeOut is 850.00 and 150 is carried. Cash of 100
      // against that float stops the report before anything is taken out. A float of 0 takes out
      // everything.
      if (kopecks(cash) < kopecks(rest)) {
        msg.showMessage(QStringLiteral("Недостаточно денег для остатка в кассе"));
        return ZResult::Stopped;
      }
      takeOut = cash - rest;
    }

    const money::ZTotals all =
        money::ZPeriodSums(db, cashier, desk, money::TerminalFilter::All, period);
    const money::ZTotals card =
        money::ZPeriodSums(db, cashier, desk, money::TerminalFilter::Card, period);
    const double dues =
        db.scalar("SELECT SUM(SUMMA) FROM DUES WHERE (SERVICE = 22) AND (Z_OTCH = ?)", {period})
            .toDouble();

    // Each step is the register's first and the database's second; a record that fails after
    // the register did its part is journalled and stops the report. A step the register did
    // not answer may have been done all the same: it is journalled and shown too, never
    // taken for a refusal.
    QString error;
    // The lambda answers true only when both the register and the database did their part; a false
    // makes the caller stop the report.
    auto step = [&](const std::function<bool()>& onRegister, const std::function<void()>& record,
                    const QString& journalText) {
      switch (
          money::registerThenRecord(db, cashier, desk, onRegister, record, journalText, &error)) {
        case money::StepResult::Recorded:
          return true;
        case money::StepResult::NotRecorded:
          msg.showMessage(error);
          break;
        case money::StepResult::Refused:
          // Only an unanswered request over the driver service is journalled and shown; any other
          // refusal adds no message here.
          if (fp_.FpConnected && fp_.lastPost() == fiscal::PostResult::NoAnswer) {
            const QString text = journalText + QStringLiteral(": нет ответа, сверить");
            money::journalRetried(db, cashier, desk, {0, 0, text});
            msg.showMessage(QStringLiteral(" Кассовый аппарат не ответил. ") + text + ' ');
          }
          break;
      }
      return false;
    };

    double carried = cash;
    // When the cash equals the float, nothing is taken out and the whole cash is carried.
    if (kopecks(takeOut) > 0) {
      const bool done = step(
          [&] { return reg_.moveCash(true, kopecks(takeOut)); },
          [&] {
            // The withdrawal is recorded as a negative amount, rounded through its money text.
            db.exec("EXECUTE PROCEDURE INS_IN_MONEY(?, ?, ?, ?, ?)",
                    {-base::moneyText(takeOut).toDouble(), cashier, desk,
                     QStringLiteral("Изъятие денег перед Z-Отчетом "), 1});
          },
          QStringLiteral("Изъятие %1 перед Z-отчетом не записано").arg(base::moneyText(takeOut)));
      if (!done) return ZResult::Stopped;
      carried = cash - takeOut;
    }

    // The next period and the closing of this one are one unit: never two open periods,
    // never a closed period without its successor.
    const bool closed = step(
        [&] { return reg_.zReport(); },
        [&] {
          // The new period's row is inserted first so that its key can be written into the closing
          // period's LAST_Z_OTCH. The new row's VIEW_OTCH names the period just closed, and its
          // REST_SUMMA holds the cash carried.
          const int next =
              db.scalar(
                    "INSERT INTO Z_OTCH(CASHIER,CHECKOUT,VIEW_OTCH,REST_SUMMA) VALUES(?,?,?,?) "
                    "RETURNING Z_OTCH",
                    {cashier, desk, period, base::moneyText(carried).toDouble()})
                  .toInt();
          db.exec(
              "UPDATE Z_OTCH SET LAST_Z_OTCH = ?,CLOSE_DAT = CURRENT_TIMESTAMP,CLOSE_CUR_DAT = ? "
              "WHERE Z_OTCH = ?",
              {next, QDate::currentDate(), period});
        },
        QStringLiteral("Z-отчет периода %1 не записан").arg(period));
    if (!closed) return ZResult::Stopped;

    // Right-aligned to ten characters with two decimals: 12.5 prints as "     12.50".
    auto amt = [](double v) { return QStringLiteral("%1").arg(v, 10, 'f', 2); };
    reg_.printSummary({
        {QStringLiteral("ОТЧЕТ ПО РЕАЛИЗАЦИИ"), true},
        {QStringLiteral("Бил ") + QString::number(all.tickets)},
        {QStringLiteral("Пр бил ") + QString::number(all.kind5And8Count) + amt(all.kind5And8Sum)},
        {QStringLiteral("Пр доп багаж ") + amt(all.baggageBackSum - dues)},
        {QStringLiteral("Квит ") + QString::number(all.receiptsCount - all.receiptsBackCount)},
        {QStringLiteral("Квит пр ") + QString::number(all.receiptsBackCount) +
         amt(all.receiptsBackSum)},
        {QStringLiteral("Выторг ") + amt(all.revenue)},
        {QStringLiteral("В тч терминал ") + amt(card.revenue)},
    });
    // The cashier is told the shift is over: the register and the database both closed it.
    msg.showMessage(QStringLiteral(" Z-отчет снят. Кассовый период закрыт, остаток в кассе %1 ")
                        .arg(base::moneyText(carried).trimmed()));
    // SEND_REPORT decides whether the caller should close the workstation after a finished report.
    return dm_.QSetting.flag("SEND_REPORT") ? ZResult::DoneCloseWorkstation : ZResult::Done;
  } catch (const db::Error& e) {
    // A database error that reaches here stops the report and shows its text.
    msg.showMessage(e.text());
    return ZResult::Stopped;
  }
}

}  // namespace shift
