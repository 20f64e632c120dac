#pragma once
// Several desks as separate processes, each with a fiscal-emulator of its own, on one
// station database: starting and stopping them, reading what they say, and checking
// afterwards that the database and the registers agree. Used by the load and fault tests
// and by the desks benchmark.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "fiscal/emulator/register_model.h"

namespace deskdriver {

// bin/<name> of this build (next to the running program).
QString program(const QString& name);

// The fiscal-emulator program on a free port of 127.0.0.1.
class EmulatorProcess {
 public:
  EmulatorProcess() = default;
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  bool start(QString* error = nullptr);
  void stop();
  int port() const { return port_; }

  // POST /_control with a JSON body (faults, reset, register settings).
  bool control(const std::string& json);
  // The register's journal (GET /_journal); nullopt when the emulator does not answer.
  std::optional<QList<fiscal::Document>> journal();
  // Paths of the requests received so far (GET /_requests).
  QStringList requestPaths();

 private:
  QProcess process_;
  int port_ = 0;
};

// A desk-driver process; its output is read line by line.
class DeskProcess {
 public:
  DeskProcess() = default;
  ~DeskProcess();
  DeskProcess(const DeskProcess&) = delete;
  DeskProcess& operator=(const DeskProcess&) = delete;

  void start(const QStringList& args, const QProcessEnvironment& env);
  // Reads the output until a line starting with prefix (returned) or until the time-out or
  // the end of the process (an empty string).
  QString waitFor(const QString& prefix, int timeoutMs);
  void send(const QString& line);
  // SIGKILL: the desk dies where it stands.
  void kill();
  // Waits for the end; false on time-out.
  bool finish(int timeoutMs);
  int exitCode() const { return process_.exitCode(); }
  qint64 pid() const { return process_.processId(); }
  // Every line read so far, and the lines starting with prefix.
  const QStringList& lines() const { return lines_; }
  QStringList linesStartingWith(const QString& prefix) const;

 private:
  void readAvailable();
  QProcess process_;
  QByteArray pending_;
  QStringList lines_;
  int scanned_ = 0;
};

// A desk's working folder: station.ini naming the database and the desk, station.fp.
void prepareWorkDir(const QString& folder, const QString& database, int desk);
// The environment of a desk process: the database user (and its role), the register's port
// and time-out.
QProcessEnvironment deskEnvironment(const db::Credentials& creds, int fiscalPort,
                                    int fiscalTimeoutMs = 3000);
// The cashier's password for desk-driver, which takes it from its environment and never
// from its arguments.
QProcessEnvironment withCashierPassword(QProcessEnvironment env, const QString& password);

// Desks 1..count with one cashier each, as the station's administrator sets them up:
// CHECKOUT rows that are missing, and cashier cashierNomer(d) with password
// cashierPassword(d) (clear text until the first login hashes it).
void addDesks(db::Database& db, int count);
QString cashierNomer(int desk);
QString cashierPassword(int desk);
// Frees a desk whose workstation died (the administrator's step before it starts again).
void releaseDesk(db::Database& db, int desk);

// What the database and the registers say about the sales made after a given ticket.
struct Agreement {
  QStringList problems;     // disagreements; empty when all agree
  int liveTickets = 0;      // live sold tickets checked
  int receipts = 0;         // sale receipts of the journals
  std::vector<int> marked;  // tickets kept for reconciliation (no number yet)
  std::vector<std::pair<int, int>> unmatchedReceipts;  // (desk, number) without a ticket
};

// Every live ticket of the desks (above afterTicket) carries a receipt number that its
// desk's journal holds, with the ticket's total, and no receipt is claimed twice; tickets
// without a number must be marked for reconciliation; sale receipts no ticket claims are
// listed. journals: desk number -> its register's journal.
Agreement checkAgreement(db::Database& db, const std::map<int, QList<fiscal::Document>>& journals,
                         int afterTicket);
// No seat of the instances is held by two live tickets for overlapping stretches (the
// stretches as INS_TICKET reads them: stop orders of the trip).
QStringList checkSeats(db::Database& db, const std::vector<int>& instances);
// The sold and booked counts kept in each instance equal what its tickets give.
QStringList checkSeatCounts(db::Database& db, const std::vector<int>& instances);
// Instances that received tickets above afterTicket.
std::vector<int> instancesSoldAfter(db::Database& db, int afterTicket);

}  // namespace deskdriver
