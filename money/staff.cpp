#include "money/staff.h"

#include <type_traits>
#include <utility>

namespace money {

namespace {

// How many generator values a new key may skip over rows that already hold them (rows
// written with explicit keys, as a fresh station's first employees and desks are).
constexpr int kKeyAttempts = 1000;

PasswordHasher& hasher() {
  static PasswordHasher h;
  return h;
}

QString flag(bool on) {
  return on ? QStringLiteral("T") : QStringLiteral("F");
}

QVariant textOrNull(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? db::nullString() : QVariant(t);
}

// The generator's next value that no row of `table` holds; its key column bears its name.
// `table` is one of this file's fixed names, never input.
int nextFreeKey(db::Database& db, const QString& table) {
  const QString exists =
      QStringLiteral("SELECT 1 FROM %1 WHERE %1 = ?").arg(table);  // fixed table name
  for (int i = 0; i < kKeyAttempts; ++i) {
    const int key = static_cast<int>(db.generator(table));
    if (!db.first(exists, {key})) return key;
  }
  throw db::Error(QStringLiteral("GEN_%1: no free key").arg(table));
}

// Runs work in one transaction of its own: committed when it returns, rolled back when it
// throws.
template <class F>
auto inTransaction(db::Database& db, F&& work) {
  db::Database::Transaction t(db);
  if constexpr (std::is_void_v<decltype(work())>) {
    work();
    t.commit();
  } else {
    auto result = work();
    t.commit();
    return result;
  }
}

// Name search: the trimmed text anywhere in the name, without regard to case. The text is
// bound and compared with POSITION, so '%' and '_' typed by the cashier are plain characters.
void addSearch(QString& sql, db::Params& params, const QString& column, const QString& search) {
  const QString text = search.trimmed().toLower();
  if (text.isEmpty()) return;
  sql += QStringLiteral(" AND POSITION(CAST(? AS VARCHAR(100)) IN LOWER(%1)) > 0").arg(column);
  params << text;
}

EmployeeRow employeeOf(const db::Row& r) {
  EmployeeRow e;
  e.cashier = r.toInt("CASHIER");
  e.name = r.toString("NAME").trimmed();
  e.nomer = r.toString("NOMER").trimmed();
  e.kod = r.toString("KOD").trimmed();
  e.kodSt = r.toString("KOD_ST").trimmed();
  e.kassa = r.flag("KASSA");
  e.disp = r.flag("DISP");
  e.adm = r.flag("ADM");
  e.buh = r.flag("BUH");
  e.manager = r.flag("MANAGER");
  e.inWork = r.flag("IN_WORK");
  e.desk = r.toInt("CHECKOUT");
  e.deskName = r.toString("DESK_NAME").trimmed();
  e.fired = r.flag("FIRED");
  e.hasPassword = r.toInt("HAS_PSW") != 0;
  return e;
}

// The stored password never leaves the database: only whether one is set.
const QString kEmployeeSelect = QStringLiteral(
    "SELECT C.CASHIER, C.NAME, C.NOMER, C.KOD, C.KOD_ST, C.KASSA, C.DISP, C.ADM, C.BUH, "
    "C.MANAGER, C.IN_WORK, C.CHECKOUT, K.NAME AS DESK_NAME, C.FIRED, "
    "CASE WHEN C.PSW IS NULL OR TRIM(C.PSW) = '' THEN 0 ELSE 1 END AS HAS_PSW "
    "FROM CASHIER C LEFT JOIN CHECKOUT K ON K.CHECKOUT = C.CHECKOUT WHERE 1 = 1");

// The employee's row locked for this transaction: a second desk changing it at the same time
// waits and then fails instead of working on a row that is changing under it.
db::Row lockedEmployee(db::Database& db, int cashier) {
  const auto row = db.first(
      "SELECT CASHIER, IN_WORK, FIRED FROM CASHIER WHERE CASHIER = ? WITH LOCK", {cashier});
  if (!row) throw StaffRefusal(QStringLiteral(" Сотрудник не найден "));
  return *row;
}

}  // namespace

QString EmployeeRow::infWork() const {
  return inWork ? QStringLiteral("Работает на кассе ") + deskName : QStringLiteral("Не работает");
}

QString noEmployeeNameMessage() {
  return QStringLiteral(" Не указано имя сотрудника ");
}
QString noDeskNameMessage() {
  return QStringLiteral(" Не указано наименование ");
}
QString employeeAtWorkMessage() {
  return QStringLiteral("Сотрудник на рабочем месте ");
}

std::vector<EmployeeRow> Employees(db::Database& db, const QString& search, EmployeeFilter filter) {
  QString sql = kEmployeeSelect;
  db::Params params;
  addSearch(sql, params, QStringLiteral("C.NAME"), search);
  if (filter == EmployeeFilter::Working)
    sql += QStringLiteral(" AND ((C.FIRED IS NULL) OR (C.FIRED = 'F'))");
  else if (filter == EmployeeFilter::Fired)
    sql += QStringLiteral(" AND C.FIRED = 'T'");
  sql += QStringLiteral(" ORDER BY C.CASHIER");
  std::vector<EmployeeRow> out;
  for (const db::Row& r : db.query(sql, params)) out.push_back(employeeOf(r));
  return out;
}

std::optional<EmployeeRow> Employee(db::Database& db, int cashier) {
  const auto row = db.first(kEmployeeSelect + QStringLiteral(" AND C.CASHIER = ?"), {cashier});
  if (!row) return std::nullopt;
  return employeeOf(*row);
}

int AddEmployee(db::Database& db, const QString& name) {
  if (name.trimmed().isEmpty()) throw StaffRefusal(noEmployeeNameMessage());
  return inTransaction(db, [&] {
    const int key = nextFreeKey(db, QStringLiteral("CASHIER"));
    db.exec("INSERT INTO CASHIER (CASHIER, NAME, IN_WORK, FIRED) VALUES (?, ?, 'F', 'F')",
            {key, name.trimmed()});
    return key;
  });
}

void SaveEmployee(db::Database& db, const EmployeeRow& e) {
  if (e.name.trimmed().isEmpty()) throw StaffRefusal(noEmployeeNameMessage());
  inTransaction(db, [&] {
    lockedEmployee(db, e.cashier);
    const QString nomer = e.nomer.trimmed();
    // The login finds an employee by this number: two employees with one would let the
    // first one's password open the second one's shift.
    if (!nomer.isEmpty() && db.first("SELECT 1 FROM CASHIER WHERE TRIM(NOMER) = ? AND CASHIER <> ?",
                                     {nomer, e.cashier}))
      throw StaffRefusal(
          QStringLiteral(" Табельный номер %1 уже есть у другого сотрудника ").arg(nomer));
    db.exec(
        "UPDATE CASHIER SET NAME = ?, NOMER = ?, KOD = ?, KOD_ST = ?, KASSA = ?, DISP = ?, "
        "ADM = ?, BUH = ?, MANAGER = ? WHERE CASHIER = ?",
        {e.name.trimmed(), textOrNull(nomer), textOrNull(e.kod), textOrNull(e.kodSt), flag(e.kassa),
         flag(e.disp), flag(e.adm), flag(e.buh), flag(e.manager), e.cashier});
  });
}

void DeleteEmployee(db::Database& db, int cashier) {
  inTransaction(db, [&] {
    if (lockedEmployee(db, cashier).flag("IN_WORK")) throw StaffRefusal(employeeAtWorkMessage());
    db.exec("DELETE FROM CASHIER WHERE CASHIER = ?", {cashier});
  });
}

bool ToggleFired(db::Database& db, int cashier) {
  return inTransaction(db, [&] {
    const bool fired = !lockedEmployee(db, cashier).flag("FIRED");
    db.exec("UPDATE CASHIER SET FIRED = ? WHERE CASHIER = ?", {flag(fired), cashier});
    return fired;
  });
}

void ClearWork(db::Database& db, int cashier) {
  inTransaction(db, [&] {
    lockedEmployee(db, cashier);
    db.exec("UPDATE CASHIER SET IN_WORK = 'F', CHECKOUT = NULL WHERE CASHIER = ?", {cashier});
  });
}

const QStringList& EmployeeRecordTables() {
  // The money records, and the journal whose rows name the employee by key.
  static const QStringList tables = {QStringLiteral("COR_TICKET"), QStringLiteral("DUES"),
                                     QStringLiteral("IN_MONEY"),   QStringLiteral("RECT"),
                                     QStringLiteral("RET_TICKET"), QStringLiteral("STORN"),
                                     QStringLiteral("TICKET"),     QStringLiteral("TICKET_DOP"),
                                     QStringLiteral("Z_OTCH"),     QStringLiteral("REPORT_ER")};
  return tables;
}

int RenumberEmployeeIn(db::Database& db, int cashier) {
  if (lockedEmployee(db, cashier).flag("IN_WORK")) throw StaffRefusal(employeeAtWorkMessage());
  const int key = nextFreeKey(db, QStringLiteral("CASHIER"));
  db.exec("UPDATE CASHIER SET CASHIER = ? WHERE CASHIER = ?", {key, cashier});
  for (const QString& table : EmployeeRecordTables())
    db.exec(QStringLiteral("UPDATE %1 SET CASHIER = ? WHERE CASHIER = ?").arg(table),
            {key, cashier});
  return key;
}

int RenumberEmployee(db::Database& db, int cashier) {
  return inTransaction(db, [&] { return RenumberEmployeeIn(db, cashier); });
}

void setPasswordHasher(PasswordHasher h) {
  hasher() = std::move(h);
}

bool hasPasswordHasher() {
  return static_cast<bool>(hasher());
}

void SetEmployeePassword(db::Database& db, int cashier, const QString& typed,
                         const QString& again) {
  if (typed.trimmed().isEmpty()) throw StaffRefusal(QStringLiteral(" Не указан пароль "));
  if (typed != again) throw StaffRefusal(QStringLiteral(" Пароли не совпадают "));
  if (!hasher()) throw StaffRefusal(QStringLiteral(" Пароль здесь установить нельзя "));
  const QString hash = hasher()(typed);
  if (hash.isEmpty() || hash.trimmed() == typed.trimmed())
    throw StaffRefusal(QStringLiteral(" Пароль здесь установить нельзя "));
  inTransaction(db, [&] {
    lockedEmployee(db, cashier);
    db.exec("UPDATE CASHIER SET PSW = ? WHERE CASHIER = ?", {hash, cashier});
  });
}

std::vector<DeskRow> Desks(db::Database& db, const QString& search) {
  QString sql = QStringLiteral("SELECT CHECKOUT, NAME, INF FROM CHECKOUT WHERE 1 = 1");
  db::Params params;
  addSearch(sql, params, QStringLiteral("NAME"), search);
  sql += QStringLiteral(" ORDER BY CHECKOUT");
  std::vector<DeskRow> out;
  for (const db::Row& r : db.query(sql, params))
    out.push_back({r.toInt("CHECKOUT"), r.toString("NAME").trimmed(), r.toString("INF").trimmed()});
  return out;
}

int AddDesk(db::Database& db, const QString& name) {
  if (name.trimmed().isEmpty()) throw StaffRefusal(noDeskNameMessage());
  return inTransaction(db, [&] {
    const int key = nextFreeKey(db, QStringLiteral("CHECKOUT"));
    db.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME, CRUISE_WORK, IN_WORK) VALUES (?, ?, 0, 'F')",
            {key, name.trimmed()});
    return key;
  });
}

void SaveDesk(db::Database& db, const DeskRow& d) {
  if (d.name.trimmed().isEmpty()) throw StaffRefusal(noDeskNameMessage());
  inTransaction(db, [&] {
    db.exec("UPDATE CHECKOUT SET NAME = ?, INF = ? WHERE CHECKOUT = ?",
            {d.name.trimmed(), textOrNull(d.inf), d.desk});
  });
}

}  // namespace money
