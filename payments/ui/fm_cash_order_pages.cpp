// What the cash order window's further pages do: searching and exporting orders, payouts for
// another station, the closed statements, deleting old orders and synchronising payouts.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "base/messages.h"
#include "base/sumwords.h"
#include "desk/dmst.h"
#include "export/dbase.h"
#include "export/gridexport.h"
#include "export/report.h"
#include "payments/ui/fm_cash_order.h"
#include "payments/ui/fm_cash_order_parts.h"
#include "ui/filters.h"

namespace payments {

using namespace cash_order_ui;

// Builds the search from the form: the order kind follows incoming(), index 1 of CbF searches by
// write date instead of order date, and findStationRep_ narrows by station. When ChAll is checked
// the report base is searched and foundInReport_ is set, which later makes deleteFound() refuse to
// act. On a database error foundAll_ and the shown list stay as they were.
void TFmCash_Order::find() {
  OrderSearch q;
  q.vid = incoming() ? kOrderIn : kOrderOut;
  q.from = DtFrom->date();
  q.to = DtTo->date();
  q.byWriteDate = CbF->currentIndex() == 1;
  q.stationRep = findStationRep_;
  try {
    if (ChAll->isChecked()) {
      if (!dm_.OpenReportBase()) {
        tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
        return;
      }
      foundAll_ = CashOrders::searchReport(dm_.DbReport, q);
      foundInReport_ = true;
    } else {
      foundAll_ = orders_.search(q);
      foundInReport_ = false;
    }
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  // foundAll_ is passed by value, so it stays as the unfiltered result that filterFound() rebuilds
  // from.
  showFound(foundAll_);
}

// Replaces the grid rows and sums their amounts, with a missing summa counted as zero: rows of
// 100.00, no sum and 50.00 give "Итого: 150.00". Selecting row 0 gives filterFound() and
// deleteFound() a current row to work on.
void TFmCash_Order::showFound(std::vector<CashOrder> rows) {
  foundModel_->setRows(std::move(rows));
  base::Kopecks total = 0;
  for (const CashOrder& o : foundModel_->rows()) total += o.summa.value_or(0);
  LFindSum->setText(QStringLiteral("Итого: ") + money(total));
  if (foundModel_->rowCount() > 0) DBGFind->selectRow(0);
}

void TFmCash_Order::filterFound(bool byStation) {
  if (!byStation) {
    showFound(foundAll_);
    return;
  }
  // The filter always starts from foundAll_, not from the rows on screen, so choosing another
  // row's station and filtering again works on the full result. With no selected row nothing
  // changes.
  const CashOrder* current = foundModel_->row(ui::currentRow(DBGFind));
  if (!current) return;
  std::vector<CashOrder> rows;
  for (const CashOrder& o : foundAll_)
    if (o.station == current->station) rows.push_back(o);
  showFound(std::move(rows));
}

void TFmCash_Order::deleteFound() {
  const CashOrder* o = foundModel_->row(ui::currentRow(DBGFind));
  // Orders found in the report base can't be deleted here; only results of a station search can
  // be.
  if (!o || foundInReport_) return;
  if (!mayDeleteOrders(dm_)) return;
  if (!ask(QStringLiteral("Информация будет удалена "))) return;
  // The pointer points into the grid's rows, which find() replaces below, so the order is copied
  // before anything else runs.
  const CashOrder order = *o;
  db::Database* report = nullptr;
  // An order with a nonzero dayLimit needs the report base open and passed to deleteOrder; any
  // other order is deleted with a null report base.
  if (order.dayLimit != 0) {
    if (!dm_.OpenReportBase()) {
      tell(QStringLiteral("Ошибка при удалении информации "));
      return;
    }
    report = &dm_.DbReport;
  }
  try {
    orders_.deleteOrder(order, report, dm_.CurCashier, dm_.CurCheckOut);
  } catch (const db::Error& e) {
    tell(QStringLiteral("Ошибка при удалении информации "));
    qWarning("cash order %d not deleted: %s", order.key, qPrintable(e.text()));
    return;
  }
  dm_.WriteLog(QStringLiteral("Удален кассовый ордер № %1 (%2)").arg(order.nomer).arg(order.key),
               dm_.CurCheckOut);
  // Searching again and refreshing today's list make both views drop the deleted order.
  find();
  showToday(incoming());
}

void TFmCash_Order::exportDbf() {
  // Exports the rows on screen, so a station filter from filterFound() limits the file too.
  const std::vector<CashOrder>& rows = foundModel_->rows();
  if (rows.empty()) {
    tell(QStringLiteral(" Отсутствует информация "));
    return;
  }
  const QString vid = incoming() ? kOrderIn : kOrderOut;
  QDir().mkpath(dm_.local.accountingDir);
  // The file name depends on the order kind, so incoming and outgoing orders go to separate files
  // in the accounting directory.
  const QString path = QDir(dm_.local.accountingDir).filePath(accountingFile(vid));
  std::vector<exporting::DbfField> fields;
  for (const AccountingField& f : accountingFields(vid))
    fields.push_back({f.name, f.type, f.length, f.decimals});
  std::vector<QVariantList> records;
  for (const CashOrder& o : rows) records.push_back(accountingRecord(o, vid));
  QString error;
  // With ChDelDbf unchecked the records are appended to what the file already holds. If clearing
  // fails, the && stops AppendDbf from running and error keeps the clearing failure.
  const bool ok =
      (!ChDelDbf->isChecked() || exporting::ClearDbf(path, &error)) &&
      exporting::AppendDbf(path, fields, records, &error, exporting::DbfCodePage::Cp866);
  // A file that was not written is said so: the accountant must not take it as done.
  tell(ok ? QStringLiteral(" Готово ")
          : QStringLiteral(" Ошибка при записи файла ") + QDir::toNativeSeparators(path) +
                QStringLiteral(": ") + error);
}

void TFmCash_Order::printRegistry() {
  exporting::Report r(QStringLiteral("Реестр кассовых ордеров"));
  r.declareField(QStringLiteral("Период"));
  // The period heading is read from the date fields when printing, not from the moment of the last
  // search.
  r.setField(QStringLiteral("Период"), DtFrom->date().toString(QStringLiteral("dd.MM.yyyy")) +
                                           QStringLiteral(" - ") +
                                           DtTo->date().toString(QStringLiteral("dd.MM.yyyy")));
  r.setColumns({QStringLiteral("Дата"), QStringLiteral("Номер"), QStringLiteral("Сумма"),
                QStringLiteral("Кому/от кого"), QStringLiteral("Основание")});
  base::Kopecks total = 0;
  for (const CashOrder& o : foundModel_->rows()) {
    // A missing summa prints as an empty cell, but still adds zero to the total row.
    r.addRow({o.datOrder.toString(QStringLiteral("dd.MM.yyyy")), o.nomer,
              o.summa ? money(*o.summa) : QString(), o.destination, o.cause});
    total += o.summa.value_or(0);
  }
  r.addRow({QStringLiteral("Итого"), QString(), money(total), QString(), QString()});
  exporting::showReport(r, this);
}

void TFmCash_Order::pickRemoteStation() {
  // Without a chooser callback an empty Pick results and nothing changes; a Pick holds the key in
  // first and the display text in second.
  const Pick pick = chooseReportStation ? chooseReportStation() : Pick();
  if (!pick) return;
  remStation_ = pick->first;
  EdRemStation->setText(pick->second);
}

void TFmCash_Order::clearRemoteStation() {
  remStation_ = 0;
  EdRemStation->clear();
}

void TFmCash_Order::pickRemoteCarrier() {
  const Pick pick = chooseReportCarrier ? chooseReportCarrier() : Pick();
  if (!pick) return;
  remCarrier_ = pick->first;
  EdRemCarrier->setText(pick->second);
  // Choosing a carrier loads its day at once, then moves focus on to the statement number.
  readRemoteDay();
  form().focus(EdRemCruise);
}

void TFmCash_Order::clearRemoteCarrier() {
  remCarrier_ = 0;
  EdRemCarrier->clear();
  LAvailable->clear();
  dayModel_->clear();
}

void TFmCash_Order::readRemoteDay() {
  // Nothing is loaded until a carrier is chosen; the remaining limit and the payouts are both read
  // for the date in DtNew.
  if (remCarrier_ == 0) return;
  if (!dm_.OpenReportBase()) {
    tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
    return;
  }
  try {
    const auto remaining = remainingOn(dm_.DbReport, settings(), remCarrier_, DtNew->date());
    dayModel_->setRows(dayPayouts(dm_.DbReport, remCarrier_, DtNew->date()));
    base::Kopecks total = 0;
    for (const DayPayout& p : dayModel_->rows()) total += p.summa;
    GbDayLimit->setTitle(QStringLiteral("Выплаты ") + money(total));
    LAvailable->setText(QStringLiteral("Доступно ") + money(remaining.value_or(0)));
    // A missing remaining value is treated as zero, so it also shows "Доступно 0.00" and the
    // exhausted warning.
    if (remaining.value_or(0) <= 0)
      tell(QStringLiteral(" Лимит по перевозчику на сегодня исчерпан "));
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

// Every path returns true, so this check never blocks leaving the statement field: it only warns
// when money was already paid on that statement at that station. Incomplete input or no report
// base skips the check silently.
bool TFmCash_Order::remoteStatementLeft() {
  const int statement = EdRemCruise->text().toInt();
  if (statement == 0 || remCarrier_ == 0 || remStation_ == 0) return true;
  if (!dm_.OpenReportBase()) return true;
  try {
    if (paidAt(dm_.DbReport, remCarrier_, statement, remStation_))
      tell(QStringLiteral("По данной ведомости деньги выдавались "));
  } catch (const db::Error& e) {
    tell(e.text());
  }
  return true;
}

bool TFmCash_Order::recordRemote() {
  // Checks run in a fixed order (positive amount, station, carrier, nonzero statement, report
  // base), and the first missing item is the only one reported.
  const auto amount = ui::readAmount(EdRemSumma->text());
  if (!amount || base::moneyKopecks(*amount) <= 0) {
    tell(QStringLiteral(" Отсутствует информация о сумме "));
    return false;
  }
  if (remStation_ == 0) {
    tell(QStringLiteral(" Отсутствует информация об АС "));
    return false;
  }
  if (remCarrier_ == 0) {
    tell(QStringLiteral(" Отсутствует информация о перевозчике "));
    return false;
  }
  const int statement = EdRemCruise->text().toInt();
  if (statement == 0) {
    tell(QStringLiteral(" Отсутствует информация о ведомости "));
    return false;
  }
  if (!dm_.OpenReportBase()) {
    tell(QStringLiteral(" Отсутствует связь с базой отчетов. "));
    return false;
  }
  const base::Kopecks kop = base::moneyKopecks(*amount);
  const bool dues = ChDues->isChecked();
  CarrierPayout payout(dm_.DbReport, settings());
  const auto duesMessage = [&payout] {
    return QStringLiteral("Превышение лимита с учетом услуг .Сумма услуг = ") +
           money(payout.dues());
  };
  // start() prepares the carrier's day for DtNew and reports why it can't go ahead; the Locked
  // text asks the cashier to retry later. NoLimit and Exhausted share one message.
  switch (payout.start(remCarrier_, dues, DtNew->date())) {
    case CarrierPayout::Start::Ready:
      break;
    case CarrierPayout::Start::Locked:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return false;
    case CarrierPayout::Start::NoLimit:
    case CarrierPayout::Start::Exhausted:
      tell(QStringLiteral(" Превышение лимита "));
      return false;
    case CarrierPayout::Start::ExhaustedWithDues:
      tell(duesMessage());
      return false;
    case CarrierPayout::Start::NoCarrier:
    case CarrierPayout::Start::Failed:
      tell(QStringLiteral(" Ошибка при сохранении информации "));
      return false;
  }
  // With dues included, an amount above remaining but within remaining plus dues gets the dues
  // message: with remaining 1000.00 and dues 200.00, 1100.00 shows the dues text, while 1300.00
  // shows the plain limit message.
  if (kop > payout.remaining()) {
    tell(dues && kop <= payout.remaining() + payout.dues() ? duesMessage()
                                                           : QStringLiteral(" Превышение лимита "));
    return false;
  }
  // pay() can still report OverLimit or LockLost after start() succeeded, so each outcome is
  // handled again here.
  const CarrierPayout::Result r = payout.pay(kop, remStation_, statement, nullptr, nullptr);
  switch (r.outcome) {
    case CarrierPayout::Outcome::Paid:
      tell(QStringLiteral(" Готово "));
      readRemoteDay();
      // After a payout the form is cleared without asking, while the refreshed day list and
      // available sum stay shown for the same carrier.
      clearRemote(false);
      form().focus(EdRemStation);
      return true;
    case CarrierPayout::Outcome::OverLimit:
      tell(QStringLiteral(" Превышение лимита "));
      return false;
    case CarrierPayout::Outcome::LockLost:
      tell(QStringLiteral(
          " Информация о перевозчике временно заблокирована. Попробуйте через 1 мин "));
      return false;
    case CarrierPayout::Outcome::Failed:
      tell(QStringLiteral(" Ошибка при сохранении информации "));
      qWarning("payout for station %d failed: %s", remStation_, qPrintable(r.error));
      return false;
  }
  // Reached only for an outcome value the switch does not list.
  return false;
}

void TFmCash_Order::clearRemote(bool askFirst) {
  if (askFirst && !ask(QStringLiteral(" Очистить информацию "))) return;
  clearRemoteStation();
  // The carrier is cleared field by field instead of through clearRemoteCarrier(), so LAvailable
  // and the day list are kept.
  remCarrier_ = 0;
  EdRemCarrier->clear();
  EdRemCruise->clear();
  EdRemSumma->clear();
}

void TFmCash_Order::selectStatements() {
  try {
    // Closed statements come from the station database for the DtCwFrom to DtCwTo range; on error
    // the total label keeps its old value.
    cwModel_->setRows(closedStatements(dm_.DbStation, DtCwFrom->date(), DtCwTo->date()));
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  base::Kopecks total = 0;
  for (const ClosedStatement& c : cwModel_->rows()) total += c.due;
  LCwSum->setText(QStringLiteral("Итого: ") + money(total));
}

// Each filter is set only when its control asks for it. Kind index 1 selects outgoing orders, 2
// incoming, and 0 leaves the kind unset.
OrderPurge TFmCash_Order::purgeCondition() const {
  OrderPurge q;
  if (ChBefore->isChecked()) q.before = DtBefore->date();
  if (ChPurgeCarrier->isChecked()) q.carrier = purgeCarrier_;
  if (CbPurgeKind->currentIndex() == 1) q.vid = kOrderOut;
  if (CbPurgeKind->currentIndex() == 2) q.vid = kOrderIn;
  q.reportCopies = CbPurgeBase->currentIndex() == 1;
  // For report copies the station scope comes only from purgeStation_ as stationRep, and the
  // station combo is ignored. Otherwise index 1 and 2 use this station's own number, 3 uses
  // purgeStation_, and 0 sets no station scope.
  if (q.reportCopies) {
    q.stationRep = purgeStation_;
  } else {
    switch (CbPurgeStations->currentIndex()) {
      case 1:
        q.stations = OrderPurge::Stations::This;
        q.station = settings().station;
        break;
      case 2:
        q.stations = OrderPurge::Stations::Remote;
        q.station = settings().station;
        break;
      case 3:
        q.stations = OrderPurge::Stations::One;
        q.station = purgeStation_;
        break;
      default:
        break;
    }
  }
  return q;
}

// Returns true once the report base is open, and tells the user when it can't connect;
// syncSelect() uses it too.
bool TFmCash_Order::purgeReport() {
  if (dm_.OpenReportBase()) return true;
  tell(QStringLiteral("Не могу подключиться к базе отчетов "));
  return false;
}

void TFmCash_Order::purgeSelect() {
  const OrderPurge q = purgeCondition();
  // An empty condition is refused, so a selection is never made over every order.
  if (q.empty()) {
    tell(QStringLiteral("Отсутствует информация для отбора "));
    return;
  }
  if (q.reportCopies && !purgeReport()) return;
  try {
    purgeModel_->setRows(purgeList(q.reportCopies ? dm_.DbReport : dm_.DbStation, q));
  } catch (const db::Error& e) {
    tell(e.text());
  }
}

void TFmCash_Order::purgeDelete() {
  const OrderPurge q = purgeCondition();
  if (q.empty()) {
    tell(QStringLiteral("Отсутствует информация для удаления"));
    return;
  }
  if (!mayDeleteOrders(dm_)) return;
  // The user is asked to confirm before the report base is opened, so a failed connection is only
  // reported after confirming.
  if (!ask(QStringLiteral(" Информация будет удалена "))) return;
  if (q.reportCopies && !purgeReport()) return;
  try {
    // purge() returns the number of deleted orders, and the log names the base they were removed
    // from.
    const int n = purge(q.reportCopies ? dm_.DbReport : dm_.DbStation, q);
    dm_.WriteLog(
        QStringLiteral("Удалено кассовых ордеров: %1 (%2)")
            .arg(n)
            .arg(q.reportCopies ? QStringLiteral("база отчетов") : QStringLiteral("станция")),
        dm_.CurCheckOut);
  } catch (const db::Error& e) {
    tell(QStringLiteral("Ошибка при удалении "));
    qWarning("cash orders not deleted: %s", qPrintable(e.text()));
    return;
  }
  // The preview list is emptied instead of selected again, since the orders it showed were just
  // deleted.
  purgeModel_->clear();
  tell(QStringLiteral("Информация удалена "));
}

void TFmCash_Order::syncSelect() {
  // An empty correspondent account is refused before the report base is touched.
  const QString account = EdSyncSch->text().trimmed();
  if (account.isEmpty()) {
    tell(QStringLiteral("Не указан номер кор счета "));
    return;
  }
  if (!purgeReport()) return;
  try {
    syncCarrierModel_->setRows(reportOrderTotals(dm_.DbReport, DtSync->date(), account));
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  base::Kopecks total = 0;
  for (const CarrierTotal& t : syncCarrierModel_->rows()) total += t.total;
  GbSyncCarriers->setTitle(QStringLiteral("Перевозчики ") + money(total));
  // The first carrier is selected and syncCarrierChosen() is called directly, so its orders and
  // payouts load. With no rows it clears both detail lists.
  if (syncCarrierModel_->rowCount() > 0) DBGSyncCarriers->selectRow(0);
  syncCarrierChosen();
}

void TFmCash_Order::syncCarrierChosen() {
  const CarrierTotal* c = syncCarrierModel_->row(ui::currentRow(DBGSyncCarriers));
  // The detail lists are emptied when no carrier row is current or the report base is closed, so
  // they never show another carrier's data.
  if (!c || !dm_.DbReport.isOpen()) {
    syncOrderModel_->clear();
    syncPayoutModel_->clear();
    return;
  }
  try {
    syncOrderModel_->setRows(
        reportOrdersOf(dm_.DbReport, DtSync->date(), EdSyncSch->text(), c->carrier));
    syncPayoutModel_->setRows(payoutsOf(dm_.DbReport, DtSync->date(), c->carrier));
  } catch (const db::Error& e) {
    tell(e.text());
    return;
  }
  // Each group title carries its own sum, so order and payout totals for the carrier can be
  // compared side by side.
  base::Kopecks orders = 0, payouts = 0;
  for (const CashOrder& o : syncOrderModel_->rows()) orders += o.summa.value_or(0);
  for (const DayPayout& p : syncPayoutModel_->rows()) payouts += p.summa;
  GbSyncOrders->setTitle(QStringLiteral("Кассовые ордера ") + money(orders));
  GbSyncPayouts->setTitle(QStringLiteral("Выплаты ") + money(payouts));
}

void TFmCash_Order::syncOrder() {
  const CashOrder* o = syncOrderModel_->row(ui::currentRow(DBGSyncOrders));
  if (!o) return;
  if (!ask(QStringLiteral("Производить срхронизацию кассовых ордеров с выплатами "))) return;
  try {
    synchroniseOrder(dm_.DbReport, *o);
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при синхронизации информации "));
    qWarning("cash order %d not synchronised: %s", o->keyRep, qPrintable(e.text()));
    return;
  }
  tell(QStringLiteral(" Готово "));
  // Reloading the carrier's lists shows the order after synchronisation.
  syncCarrierChosen();
}

void TFmCash_Order::syncRemovePayout() {
  const DayPayout* p = syncPayoutModel_->row(ui::currentRow(DBGSyncPayouts));
  if (!p) return;
  // Removing a payout frees the carrier's day as deleting its order does: the same right.
  if (!mayDeleteOrders(dm_)) return;
  if (!ask(QStringLiteral("Информация будет удалена "))) return;
  try {
    // The payout is removed by its dayLimit key in the report base.
    removePayout(dm_.DbReport, p->dayLimit);
  } catch (const db::Error& e) {
    tell(QStringLiteral(" Ошибка при удалении информации "));
    qWarning("payout %d not removed: %s", p->dayLimit, qPrintable(e.text()));
    return;
  }
  tell(QStringLiteral(" Готово "));
  // Reloading drops the removed payout from the list and updates the payout total in its title.
  syncCarrierChosen();
}

}  // namespace payments
