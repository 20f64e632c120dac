#include "tools/desk-driver/fleet.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <set>

#include "fiscal/wire.h"

namespace deskdriver {

// Only joins the executable's folder and the name; a missing program shows up later as a failed
// start.
QString program(const QString& name) {
  return QCoreApplication::applicationDirPath() + '/' + name;
}

// ---------------------------------------------------------------- emulator

EmulatorProcess::~EmulatorProcess() {
  stop();
}

bool EmulatorProcess::start(QString* error) {
  process_.setProgram(program("fiscal-emulator"));
  process_.setArguments({"--port", "0"});
  // Only stdout is read here; stderr goes straight to this program's stderr, so it cannot get in
  // front of the port line.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start();
  if (!process_.waitForStarted(10000)) {
    if (error) *error = process_.errorString();
    return false;
  }
  // The first line says where it listens.
  QElapsedTimer t;
  t.start();
  while (process_.state() == QProcess::Running && !process_.canReadLine() && t.elapsed() < 10000)
    process_.waitForReadyRead(1000);
  // After a time-out this may be partial or empty, and then the match below fails.
  const QString line = QString::fromUtf8(process_.readLine());
  const auto m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(line);
  if (!m.hasMatch()) {
    if (error) *error = "fiscal-emulator did not say its port: " + line;
    // Stops the emulator so that a failed start leaves no process running.
    stop();
    return false;
  }
  port_ = m.captured(1).toInt();
  return true;
}

// Asks politely first and kills only if the emulator is still running after 10 s.
void EmulatorProcess::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

// Only a 200 answer counts; an unreachable emulator gives no response and so false.
bool EmulatorProcess::control(const std::string& json) {
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(5);
  auto r = http.Post("/_control", json, "application/json");
  return r && r->status == 200;
}

// Entries that documentFromJson rejects are dropped, so the list can be shorter than the array. A
// body that is not a JSON array gives nullopt, like a failed request.
std::optional<QList<fiscal::Document>> EmulatorProcess::journal() {
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(5);
  http.set_read_timeout(30);
  auto r = http.Get("/_journal");
  if (!r || r->status != 200) return std::nullopt;
  QList<fiscal::Document> docs;
  const fiscal::Json j = fiscal::Json::parse(r->body, nullptr, false);
  if (!j.is_array()) return std::nullopt;
  for (const auto& e : j) {
    fiscal::Document d;
    if (fiscal::RegisterModel::documentFromJson(e, d)) docs.append(d);
  }
  return docs;
}

// Any failure gives an empty list, the same as no requests. An entry without "path" gives an empty
// string.
QStringList EmulatorProcess::requestPaths() {
  QStringList paths;
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(5);
  auto r = http.Get("/_requests");
  if (!r || r->status != 200) return paths;
  const fiscal::Json j = fiscal::Json::parse(r->body, nullptr, false);
  if (!j.is_array()) return paths;
  for (const auto& e : j) paths << QString::fromStdString(e.value("path", std::string()));
  return paths;
}

// ---------------------------------------------------------------- desk

DeskProcess::~DeskProcess() {
  // Kills outright, with no terminate step.
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(10000);
  }
}

// MergedChannels puts stderr lines into lines_ too. The start result is not checked, so a desk
// that never started shows up as waitFor returning an empty string.
void DeskProcess::start(const QStringList& args, const QProcessEnvironment& env) {
  process_.setProgram(program("desk-driver"));
  process_.setArguments(args);
  process_.setProcessEnvironment(env);
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start();
  process_.waitForStarted(10000);
}

// pending_ keeps a partial line until its newline arrives. For example "SALE a\nSAL" yields the
// line "SALE a" and keeps "SAL". A last line without a newline never reaches lines_.
void DeskProcess::readAvailable() {
  pending_ += process_.readAll();
  qsizetype nl;
  while ((nl = pending_.indexOf('\n')) >= 0) {
    lines_ << QString::fromUtf8(pending_.left(nl));
    pending_.remove(0, nl + 1);
  }
}

// scanned_ persists across calls, so each line is tested only once. Waiting twice for the same
// prefix returns the next match. Lines passed over while waiting for another prefix are not
// scanned again; linesStartingWith still sees them.
QString DeskProcess::waitFor(const QString& prefix, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    readAvailable();
    while (scanned_ < lines_.size()) {
      const QString& l = lines_[scanned_++];
      if (l.startsWith(prefix)) return l;
    }
    // The deadline is checked only after the buffered lines are scanned, so a line that has
    // already arrived is returned even with a zero time-out.
    const qint64 left = timeoutMs - t.elapsed();
    if (left <= 0) return {};
    // After the exit there is one final read. The loop runs again only if that read produced
    // unscanned lines; otherwise the result is empty.
    if (process_.state() == QProcess::NotRunning) {
      readAvailable();
      if (scanned_ >= lines_.size()) return {};
      continue;
    }
    // Waits in slices of at most 1 s so that an exit is noticed.
    process_.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 1000)));
  }
}

void DeskProcess::send(const QString& line) {
  process_.write((line + '\n').toUtf8());
  process_.waitForBytesWritten(5000);
}

// The read after the kill keeps whatever the desk printed before it died.
void DeskProcess::kill() {
  process_.kill();
  process_.waitForFinished(10000);
  readAvailable();
}

bool DeskProcess::finish(int timeoutMs) {
  // Closing stdin ends desk-driver's getline loop in --stdin mode, so the desk can finish.
  if (process_.state() != QProcess::NotRunning) process_.closeWriteChannel();
  const bool done = process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
  readAvailable();
  return done;
}

QStringList DeskProcess::linesStartingWith(const QString& prefix) const {
  QStringList out;
  for (const QString& l : lines_)
    if (l.startsWith(prefix)) out << l;
  return out;
}

// ---------------------------------------------------------------- set-up

void prepareWorkDir(const QString& folder, const QString& database, int desk) {
  QDir().mkpath(folder);
  QFile ini(folder + "/station.ini");
  if (ini.open(QIODevice::WriteOnly))
    ini.write((database + "\r\n" + QString::number(desk) + "\r\n0\r\n\r\n\r\n").toUtf8());
  QFile fp(folder + "/station.fp");
  if (fp.open(QIODevice::WriteOnly)) fp.write("COM: 3\r\n");
}

QProcessEnvironment deskEnvironment(const db::Credentials& creds, int fiscalPort,
                                    int fiscalTimeoutMs) {
  // Starts from this program's environment. An empty role removes any inherited ST_DB_ROLE rather
  // than passing it on.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ISC_USER", creds.user);
  env.insert("ISC_PASSWORD", creds.password);
  if (creds.role.isEmpty())
    env.remove("ST_DB_ROLE");
  else
    env.insert("ST_DB_ROLE", creds.role);
  env.insert("ST_FP_SERVICE_PORT", QString::number(fiscalPort));
  env.insert("ST_FP_TIMEOUT_MS", QString::number(fiscalTimeoutMs));
  // Lets the desk's Qt code run without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

QProcessEnvironment withCashierPassword(QProcessEnvironment env, const QString& password) {
  env.insert("ST_CASHIER_PASSWORD", password);
  return env;
}

// Desk 3 gives "703"; addDesks also uses 700+d as the CASHIER id.
QString cashierNomer(int desk) {
  return QString::number(700 + desk);
}
QString cashierPassword(int desk) {
  // Desk 3 gives "3333"; desk 12 gives "12121212".
  return QString::number(desk).repeated(4);
}

void addDesks(db::Database& db, int count) {
  db::Database::Transaction t(db);
  for (int d = 1; d <= count; ++d) {
    // CHECKOUT rows are added only where missing, while a CASHIER row is inserted for every desk.
    if (db.scalar("SELECT COUNT(*) FROM CHECKOUT WHERE CHECKOUT = ?", {d}).toInt() == 0)
      db.exec("INSERT INTO CHECKOUT (CHECKOUT, NAME, CRUISE_WORK, IN_WORK) VALUES (?, ?, 0, 'F')",
              {d, QStringLiteral("Каса %1").arg(d)});
    db.exec(
        "INSERT INTO CASHIER (CASHIER, NAME, NOMER, KOD, PSW, KASSA, DISP, IN_WORK, CHECKOUT, "
        "ADM, BUH, MANAGER, FIRED) VALUES (?, ?, ?, ?, ?, 'T', 'F', 'F', 0, 'F', 'F', 'F', 'F')",
        {700 + d, QStringLiteral("Касир каси %1").arg(d), cashierNomer(d), cashierNomer(d),
         cashierPassword(d)});
  }
  t.commit();
}

void releaseDesk(db::Database& db, int desk) {
  // Both updates share one transaction: the desk's IN_WORK flag is cleared and any cashier still
  // bound to the desk is detached.
  db::Database::Transaction t(db);
  db.exec("UPDATE CHECKOUT SET IN_WORK = 'F' WHERE CHECKOUT = ?", {desk});
  db.exec("UPDATE CASHIER SET IN_WORK = 'F', CHECKOUT = 0 WHERE CHECKOUT = ?", {desk});
  t.commit();
}

// ---------------------------------------------------------------- checks

namespace {

// Sold tickets of a desk: live, no booking, no group placeholder, no hold.
const char* const kSoldTickets =
    "SELECT TICKET, CHECK_INF, ITOGO, RECONCILE FROM TICKET WHERE CHECKOUT = ? AND TICKET > ? "
    "AND ((RET_TICKET IS NULL) OR (RET_TICKET = 0)) "
    "AND ((PREV_TICKET_KOD IS NULL) OR (PREV_TICKET_KOD = 0)) "
    "AND ((BAGGAGE IS NULL) OR (BAGGAGE <> -1)) AND ((BLK IS NULL) OR (BLK = 'F')) "
    "AND SEAT > -500 ORDER BY TICKET";

qint64 kopecks(double amount) {
  // Rounds rather than truncates: 12.35*100 may be 1234.999… as a double, and llround turns it
  // into 1235.
  return std::llround(amount * 100);
}

}  // namespace

Agreement checkAgreement(db::Database& db, const std::map<int, QList<fiscal::Document>>& journals,
                         int afterTicket) {
  Agreement a;
  // Only desks present in journals are checked. Within one journal, a repeated receipt number
  // keeps its last document.
  for (const auto& [desk, journal] : journals) {
    std::map<int, const fiscal::Document*> receipts;
    for (const fiscal::Document& d : journal)
      if (d.kind == fiscal::DocKind::Receipt && !d.numberKept) receipts[d.number] = &d;
    a.receipts += static_cast<int>(receipts.size());
    std::set<int> claimed;
    for (const db::Row& t : db.query(kSoldTickets, {desk, afterTicket})) {
      ++a.liveTickets;
      const int ticket = t.toInt("TICKET");
      const int number = t.toInt("CHECK_INF");
      // A ticket without a number is acceptable only when RECONCILE marks it for reconciliation.
      if (number <= 0) {
        if (t.flag("RECONCILE"))
          a.marked.push_back(ticket);
        else
          a.problems << QStringLiteral("desk %1: ticket %2 is sold without a receipt number")
                            .arg(desk)
                            .arg(ticket);
        continue;
      }
      const auto r = receipts.find(number);
      if (r == receipts.end()) {
        a.problems << QStringLiteral(
                          "desk %1: ticket %2 names receipt %3, which the register "
                          "did not print")
                          .arg(desk)
                          .arg(ticket)
                          .arg(number);
        continue;
      }
      // A second claim is reported, but its total is still compared below.
      if (!claimed.insert(number).second)
        a.problems << QStringLiteral("desk %1: receipt %2 claimed by a second ticket %3")
                          .arg(desk)
                          .arg(number)
                          .arg(ticket);
      // Compared in kopecks: ITOGO 125.5 must match a total of 12550.
      if (r->second->total() != kopecks(t.toDouble("ITOGO")))
        a.problems << QStringLiteral("desk %1: ticket %2 of %3 on receipt %4 of %5 kopecks")
                          .arg(desk)
                          .arg(ticket)
                          .arg(t.toDouble("ITOGO"))
                          .arg(number)
                          .arg(r->second->total());
    }
    for (const auto& [number, doc] : receipts)
      if (!claimed.count(number)) a.unmatchedReceipts.push_back({desk, number});
  }
  return a;
}

// Each instance is checked against its trip's stops. A station's first stop order is used for
// boarding and its last for leaving, which matters when a station appears twice. Stations not
// among the stops fall back to the trip's ends.
QStringList checkSeats(db::Database& db, const std::vector<int>& instances) {
  QStringList problems;
  for (int cw : instances) {
    const int trip =
        db.scalar("SELECT CRUISE FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw}).toInt();
    std::map<int, int> firstOrd, lastOrd;  // station -> its first / last stop order
    int first = 0, last = 0;
    bool hasStops = false;
    for (const db::Row& s :
         db.query("SELECT STATION, ORD FROM STAY WHERE CRUISE = ? ORDER BY ORD", {trip})) {
      const int st = s.toInt("STATION"), ord = s.toInt("ORD");
      // Rows come ordered by ORD, so the first row gives the trip's first order.
      if (!hasStops) first = ord;
      hasStops = true;
      last = ord;
      if (!firstOrd.count(st)) firstOrd[st] = ord;
      lastOrd[st] = ord;
    }
    struct Seg {
      int ticket, seat, from, to;
    };
    std::vector<Seg> segs;
    for (const db::Row& t : db.query(
             "SELECT TICKET, SEAT, FROM_ST, TO_ST FROM TICKET WHERE CRUISE_WORK = ? AND SEAT > 0 "
             "AND ((RET_TICKET IS NULL) OR (RET_TICKET = 0))",
             {cw})) {
      const auto f = firstOrd.find(t.toInt("FROM_ST"));
      const auto l = lastOrd.find(t.toInt("TO_ST"));
      int from = f != firstOrd.end() ? f->second : first;
      int to = l != lastOrd.end() ? l->second : last;
      // A stretch that does not go forward, for example 4 to 2, is widened to the whole trip.
      // Without stops, first and last are 0, so every stretch is 0-0 and can never overlap.
      if (hasStops && from >= to) {
        from = first;
        to = last;
      }
      segs.push_back({t.toInt("TICKET"), t.toInt("SEAT"), from, to});
    }
    for (size_t i = 0; i < segs.size(); ++i)
      for (size_t j = i + 1; j < segs.size(); ++j)
        if (segs[i].seat == segs[j].seat && segs[i].from < segs[j].to && segs[j].from < segs[i].to)
          problems << QStringLiteral("instance %1 seat %2: tickets %3 (%4-%5) and %6 (%7-%8)")
                          .arg(cw)
                          .arg(segs[i].seat)
                          .arg(segs[i].ticket)
                          .arg(segs[i].from)
                          .arg(segs[i].to)
                          .arg(segs[j].ticket)
                          .arg(segs[j].from)
                          .arg(segs[j].to);
  }
  return problems;
}

QStringList checkSeatCounts(db::Database& db, const std::vector<int>& instances) {
  QStringList problems;
  for (int cw : instances) {
    const auto kept =
        db.first("SELECT TICKET_SEL, TICKET_BRON FROM CRUISE_WORK WHERE CRUISE_WORK = ?", {cw});
    // RSEL and RBRON are the counts that RET_INF_SEAT returns for the instance. Either row being
    // absent reports the instance as missing.
    const auto counted = db.first("EXECUTE PROCEDURE RET_INF_SEAT(?, 0)", {cw});
    if (!kept || !counted) {
      problems << QStringLiteral("instance %1 is missing").arg(cw);
      continue;
    }
    if (kept->toInt("TICKET_SEL") != counted->toInt("RSEL") ||
        kept->toInt("TICKET_BRON") != counted->toInt("RBRON"))
      problems << QStringLiteral("instance %1 keeps %2 sold / %3 booked, its tickets give %4 / %5")
                      .arg(cw)
                      .arg(kept->toInt("TICKET_SEL"))
                      .arg(kept->toInt("TICKET_BRON"))
                      .arg(counted->toInt("RSEL"))
                      .arg(counted->toInt("RBRON"));
  }
  return problems;
}

std::vector<int> instancesSoldAfter(db::Database& db, int afterTicket) {
  std::vector<int> out;
  for (const db::Row& r :
       db.query("SELECT DISTINCT CRUISE_WORK FROM TICKET WHERE TICKET > ? AND CRUISE_WORK > 0",
                {afterTicket}))
    out.push_back(r.toInt("CRUISE_WORK"));
  return out;
}

}  // namespace deskdriver
