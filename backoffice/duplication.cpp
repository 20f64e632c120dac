#include "backoffice/duplication.h"

#include <QRegularExpression>
#include <QSet>

#include "backoffice/report_base.h"
#include "desk/dmst.h"

namespace backoffice {

namespace {

// A lock on a table's mark that another desk holds is waited for (the lock time-out) this
// many times before the run gives up on the table.
constexpr int kLockAttempts = 10;

// Beyond this many columns a table is not copied whole; the copies were never wider.
constexpr int kMaxColumns = 200;

const QString kSettings = QStringLiteral("SETTING");

// Names come from the engine; anything else is refused rather than put into a statement.
bool plainName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]{0,62}$"));
  return re.match(name).hasMatch();
}

bool retryable(const db::Error& e) {
  return e.kind() == db::ErrorKind::LockConflict || e.kind() == db::ErrorKind::LockTimeout ||
         e.kind() == db::ErrorKind::Constraint;
}

// Whether a copy holds the row's values. A NULL differs from every value (Qt compares a
// NULL number equal to 0).
bool sameValues(const db::Row& row, const std::vector<int>& at, const db::Row& copy) {
  for (size_t i = 0; i < at.size(); ++i) {
    const QVariant a = row.value(at[i]), b = copy.value(int(i));
    if (a.isNull() != b.isNull()) return false;
    if (!a.isNull() && a != b) return false;
  }
  return true;
}

}  // namespace

const std::vector<DuplicatedTable>& DuplicatedTables() {
  static const std::vector<DuplicatedTable> tables = {
      {"TICKET", "TICKET_REP", QStringLiteral("Проданные билеты")},
      {"CRUISE_WORK", "CRUISE_WORK_REP", QStringLiteral("Ведомости")},
      {"BENEFIT", "BENEFIT_REP", QStringLiteral("Льготы")},
      {"CARRIER", "CARRIER_REP", QStringLiteral("Перевозчики")},
      {"CASHIER", "CASHIER_REP", QStringLiteral("Сотрудники")},
      {"COR_TICKET", "COR_TICKET_REP", QStringLiteral("Корректирующие билеты")},
      {"CRUISE", "CRUISE_REP", QStringLiteral("Рейсы")},
      {"CRUISE_TARIF", "CRUISE_TARIF_REP", QStringLiteral("Тарифы")},
      {"CRUISE_TARIF_LEN", "CRUISE_TARIF_LEN_REP", QStringLiteral("Тарифы на км")},
      // The title of distances has always been typed with Latin a, c, c.
      {"DISTANCE", "DISTANCE_REP",
       QStringLiteral("Р") + QStringLiteral("acc") + QStringLiteral("тояния")},
      {"FOC", "FOC_REP", QStringLiteral("Льготы")},
      {"IN_MONEY", "IN_MONEY_REP", QStringLiteral("Внос/Изъятие денег")},
      {"MARK_BUS", "MARK_BUS_REP", QStringLiteral("Марка автобуса")},
      {"RECT", "RECT_REP", QStringLiteral("Автостанционные услуги")},
      {"RET_TICKET", "RET_TICKET_REP", QStringLiteral("Возвраты билетов")},
      {"ROUTE", "ROUTE_REP", QStringLiteral("Маршруты")},
      {"SERVICE", "SERVICE_REP", QStringLiteral("Список услуг")},
      {"STATION", "STATION_REPORT", QStringLiteral("Станции назначения")},
      {"STAY", "STAY_REP", QStringLiteral("Стоянки")},
      {"STAY_TIME", "STAY_TIME_REP", QStringLiteral("Стоянки")},
      {"STORN", "STORN_REP", QStringLiteral("Корректирующие билеты")},
      {"TEMPLATE_LEN", "TEMPLATE_LEN_REP", QStringLiteral("Расчет среднего расстояния")},
      {"TICKET_DOP", "TICKET_DOP_REP", QStringLiteral("Продажа доп билетов")},
      {"Z_OTCH", "Z_OTCH_REP", QStringLiteral("Z отчет")},
      {"CASH_ORDER", "CASH_ORDER_REP", QStringLiteral("Кассовые ордера")},
      {"CRUISE_WORK_HAND", "CRUISE_WORK_HAND_REP", QStringLiteral("Ручные ведомости")},
      {"CRUISE_WORK_BOOK", "CRUISE_WORK_BOOK_REP", QStringLiteral("Журнал ведомости")},
      {"DUES", "DUES_REP", QStringLiteral("Сервисы")},
      {"BUS", "BUS_REP", QStringLiteral("Автобусы")},
      {"ROUTE_BUS", "ROUTE_BUS_REP", QStringLiteral("Привязка к маршруту")},
      {"GRUP_ST", "GRUP_ST_REP", QStringLiteral("Группы автостанций")},
      {"GRUP_ST_INF", "GRUP_ST_INF_REP", QStringLiteral("Состав групп автостанций")},
  };
  return tables;
}

bool IsSecretColumn(const QString& column) {
  const QString c = column.trimmed().toUpper();
  return c == QLatin1String("PSW") || c.contains(QLatin1String("PASSWORD")) ||
         c.contains(QLatin1String("PWD")) || c.contains(QLatin1String("PWORD")) ||
         c.contains(QLatin1String("SECRET"));
}

QString DuplicationTableError(const QString& table, qlonglong key) {
  return QStringLiteral("Ошибка таблица ") + table + QStringLiteral(" запись ") +
         QString::number(key);
}

Duplication::Duplication(db::Database& station, db::Database& report, int reportCode)
    : station_(station), report_(report), code_(reportCode) {}

void Duplication::setBatchSize(int rows) {
  batch_ = qMax(1, rows);
}

void Duplication::onProgress(std::function<void(const DuplicationProgress&)> progress) {
  progress_ = std::move(progress);
}

void Duplication::report() {
  if (progress_) progress_(state_);
}

Duplication::Mark Duplication::lockMark(const QString& table) {
  // The first statement of the batch locks the mark's row: another desk copying this
  // station's table waits here and then reads the mark this batch leaves.
  for (int attempt = 1;; ++attempt) {
    try {
      report_.exec(
          "UPDATE OR INSERT INTO DUP_MARK (STATION_REP, TAB, DAT) VALUES (?, ?, CURRENT_TIMESTAMP) "
          "MATCHING (STATION_REP, TAB)",
          {code_, table});
      break;
    } catch (const db::Error& e) {
      if (!retryable(e) || attempt >= kLockAttempts) throw;
    }
  }
  return readMark(table);
}

Duplication::Mark Duplication::readMark(const QString& table) {
  const auto row = report_.first(
      "SELECT LAST_KEY, CNG_FROM FROM DUP_MARK WHERE STATION_REP = ? AND TAB = ?", {code_, table});
  Mark m;
  if (row) {
    m.lastKey = row->toLongLong("LAST_KEY");
    m.cngFrom = row->toDate("CNG_FROM");
  }
  return m;
}

void Duplication::writeMark(const QString& table, const Mark& mark) {
  report_.exec("UPDATE DUP_MARK SET LAST_KEY = ?, CNG_FROM = ? WHERE STATION_REP = ? AND TAB = ?",
               {mark.lastKey, mark.cngFrom.isValid() ? QVariant(mark.cngFrom) : db::nullDate(),
                code_, table});
}

QStringList Duplication::copyColumns(const QString& copyTable) {
  QStringList out;
  for (const db::Row& r : report_.query("SELECT TRIM(RDB$FIELD_NAME) AS F FROM RDB$RELATION_FIELDS "
                                        "WHERE RDB$RELATION_NAME = ?",
                                        {copyTable}))
    out << r.toString("F").trimmed().toUpper();
  return out;
}

Duplication::Writer& Duplication::writerFor(const QString& source, const QString& copy,
                                            const QString& matchKey, const db::Row& sample) {
  auto it = writers_.find(copy);
  if (it != writers_.end()) return it->second;
  const QStringList existing = copyColumns(copy);
  if (existing.isEmpty()) throw db::Error(QStringLiteral("Нет таблицы ") + copy);
  const QSet<QString> have(existing.begin(), existing.end());
  Writer w;
  for (int i = 0; i < sample.count() && w.columns.size() < kMaxColumns; ++i) {
    const QString c = sample.columnName(i).trimmed().toUpper();
    if (IsSecretColumn(c)) continue;
    if (!plainName(c)) throw db::Error(QStringLiteral("Недопустимое имя столбца ") + c);
    if (c == QLatin1String("STATION_REP") || c == copy) continue;
    if (!have.contains(c))
      throw db::Error(QStringLiteral("Нет столбца ") + c + QStringLiteral(" в ") + copy);
    w.columns << c;
    w.at.push_back(i);
  }
  w.keyAt = sample.indexOf(source == kSettings ? QStringLiteral("SETTING") : source);
  if (w.keyAt < 0) throw db::Error(QStringLiteral("Нет ключа ") + source);
  QStringList marks;
  for (int i = 0; i <= w.columns.size(); ++i) marks << QStringLiteral("?");
  w.sql = QStringLiteral("UPDATE OR INSERT INTO %1 (%2,STATION_REP) VALUES (%3) MATCHING (%4)")
              .arg(copy, w.columns.join(','), marks.join(','), matchKey);
  return writers_.emplace(copy, std::move(w)).first->second;
}

qlonglong Duplication::writeRows(const DuplicatedTable& t, const db::Rows& rows) {
  Writer& w = writerFor(t.source, t.copy, t.source + QStringLiteral(",STATION_REP"), rows.front());
  qlonglong last = 0;
  db::Params params;
  for (const db::Row& r : rows) {
    currentKey_ = r.value(w.keyAt).toLongLong();
    params.clear();
    for (const int i : w.at) params << r.value(i);
    params << code_;
    report_.exec(w.sql, params);
    last = currentKey_;
    ++state_.rows;
  }
  return last;
}

db::Rows Duplication::notYetCopied(const DuplicatedTable& t, const db::Rows& rows) {
  if (rows.empty()) return rows;
  const Writer& w =
      writerFor(t.source, t.copy, t.source + QStringLiteral(",STATION_REP"), rows.front());
  const int keyInCopy = int(w.columns.indexOf(t.source));
  std::map<qlonglong, db::Row> copies;
  for (const db::Row& c : report_.query(
           QStringLiteral("SELECT %1 FROM %2 WHERE STATION_REP = ? AND %3 BETWEEN ? AND ?")
               .arg(w.columns.join(','), t.copy, t.source),
           {code_, rows.front().value(w.keyAt), rows.back().value(w.keyAt)}))
    copies.emplace(c.value(keyInCopy).toLongLong(), c);
  db::Rows out;
  for (const db::Row& r : rows) {
    const auto it = copies.find(r.value(w.keyAt).toLongLong());
    if (it == copies.end() || !sameValues(r, w.at, it->second)) out.push_back(r);
  }
  return out;
}

void Duplication::copyTable(const DuplicatedTable& t, const QDate& runDay) {
  state_.title = t.title;
  currentKey_ = 0;
  report();
  const QString key = t.source;

  // Rows changed or written since the mark's day among the keys already passed, in key order:
  // changes, and rows whose transaction committed after a run had passed their key (a sale at
  // another desk while this one copies). The mark's day moves to the run's day only when all
  // of them are in, so none is skipped; rows of that day are looked at again next time and
  // written only when their copy differs.
  qlonglong cursor = 0;
  for (;;) {
    const Mark seen = readMark(key);
    if (!seen.cngFrom.isValid()) break;  // nothing copied yet: every row is new
    db::Rows rows;
    if (seen.lastKey > 0)
      rows = station_.query(QStringLiteral("SELECT FIRST %1 * FROM %2 WHERE %2 > ? AND %2 <= ? "
                                           "AND (CNG_DAT >= ? OR CUR_DAT >= ?) ORDER BY %2")
                                .arg(batch_)
                                .arg(key),
                            {cursor, seen.lastKey, seen.cngFrom, seen.cngFrom});
    const bool last = int(rows.size()) < batch_;
    const db::Rows dirty = notYetCopied(t, rows);
    const bool moveDay = last && seen.cngFrom < runDay;
    if (!dirty.empty() || moveDay) {
      db::Database::Transaction tr(report_);
      Mark m = lockMark(key);
      if (!dirty.empty()) writeRows(t, dirty);
      if (moveDay && m.cngFrom < runDay) {
        m.cngFrom = runDay;
        writeMark(key, m);
      }
      tr.commit();
    }
    if (!rows.empty()) cursor = rows.back().value(key).toLongLong();
    report();
    if (last) break;
  }

  // New rows: above the mark's key, which moves with every batch. The rows are read before
  // the lock is taken (a table with nothing new takes none); when another desk has moved the
  // mark meanwhile, they are read again from there.
  for (;;) {
    const Mark seen = readMark(key);
    const db::Rows rows = station_.query(
        QStringLiteral("SELECT FIRST %1 * FROM %2 WHERE %2 > ? ORDER BY %2").arg(batch_).arg(key),
        {seen.lastKey});
    if (rows.empty()) break;
    db::Database::Transaction tr(report_);
    Mark m = lockMark(key);
    if (m.lastKey != seen.lastKey) continue;  // rolled back: nothing was written
    m.lastKey = writeRows(t, rows);
    if (!m.cngFrom.isValid()) m.cngFrom = runDay;
    writeMark(key, m);
    tr.commit();
    report();
    if (int(rows.size()) < batch_) break;
  }
}

void Duplication::copySettings() {
  state_.title = QStringLiteral("Настройки");
  currentKey_ = 0;
  report();
  const auto row = station_.first("SELECT * FROM SETTING ORDER BY SETTING");
  if (!row) return;
  currentKey_ = row->toLongLong("SETTING");
  Writer& w =
      writerFor(kSettings, QStringLiteral("SETTING_REP"), QStringLiteral("STATION_REP"), *row);
  const auto copy =
      report_.first(QStringLiteral("SELECT FIRST 1 %1 FROM SETTING_REP WHERE STATION_REP = ?")
                        .arg(w.columns.join(',')),
                    {code_});
  if (copy && sameValues(*row, w.at, *copy)) return;
  db::Params params;
  for (const int i : w.at) params << row->value(i);
  params << code_;
  // Under the settings' mark, so that two desks never both add the station's row.
  db::Database::Transaction tr(report_);
  lockMark(kSettings);
  report_.exec(w.sql, params);
  tr.commit();
  ++state_.rows;
}

DuplicationResult Duplication::run() {
  DuplicationResult result;
  state_ = {};
  writers_.clear();
  const auto& tables = DuplicatedTables();
  state_.tablesTotal = int(tables.size()) + 1;
  if (!report_.isOpen() || !station_.isOpen()) {
    result.message = QStringLiteral(" Ошибка при подключении к базе отчетов ");
    result.error = result.message.trimmed();
    return result;
  }
  // Another desk's committed mark must be seen once its lock is released.
  const auto isolation = report_.writeIsolation();
  report_.setWriteIsolation(db::Database::Isolation::ReadCommitted);
  QString current;
  try {
    // The station's day, not this machine's clock, decides which changes are recent.
    const QDate runDay = station_.scalar("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
    for (const DuplicatedTable& t : tables) {
      current = t.source;
      copyTable(t, runDay);
      ++state_.tablesDone;
    }
    current = kSettings;
    copySettings();
    ++state_.tablesDone;
    report();
    result.ok = true;
  } catch (const std::exception& e) {
    // The open batch was rolled back by its Transaction; the mark stays with the last commit.
    result.failedTable = current;
    result.error = QString::fromUtf8(e.what());
    if (const auto* dbe = dynamic_cast<const db::Error*>(&e)) result.error = dbe->text();
    result.message = DuplicationTableError(current, currentKey_);
  }
  report_.setWriteIsolation(isolation);
  result.rows = state_.rows;
  return result;
}

DuplicationResult DuplicateData(desk::TDmSt& dm,
                                std::function<void(const DuplicationProgress&)> progress) {
  dm.CloseReportBase();
  bool connected = dm.OpenReportBase();
  if (connected) {
    try {
      dm.DbReport.query("SELECT STATION FROM STATION ORDER BY STATION");
    } catch (const db::Error& e) {
      dm.WriteLog(QStringLiteral("Дублирование: ") + e.text(), dm.CurCheckOut);
      connected = false;
    }
  }
  if (!connected) {
    DuplicationResult r;
    r.message = reportBaseErrorMessage();
    r.error = r.message.trimmed();
    return r;
  }
  Duplication d(dm.HomeBase(), dm.DbReport, dm.ReportCode);
  d.onProgress(std::move(progress));
  DuplicationResult r = d.run();
  if (!r.ok)
    dm.WriteLog(QStringLiteral("Дублирование: ") + r.message + QStringLiteral(": ") + r.error,
                dm.CurCheckOut);
  return r;
}

}  // namespace backoffice
