// stationdb: creates a station, report or archive database from the scripts built into the
// program, optionally with the demo network.
//
//   stationdb create <path-or-host:path> [--report|--archive] [--demo]
//   stationdb user add NAME --role desk|admin --database host[/port]:path
//   stationdb user grant NAME --role desk|admin --database host[/port]:path
//   stationdb check <path-or-host:path>
//
// Credentials come from ISC_USER/ISC_PASSWORD or the protected credentials file. "user add"
// needs the server's administrator there: it creates NAME in the server's security database
// (Srp) and grants it the role ST_DESK or ST_ADMIN in the station database; "user grant"
// grants the role of a user made before in another database (the report database). The new
// user's password is read from the terminal without echo, or as the first line of standard
// input; never from the command line. "check" connects as a desk would and says what these
// credentials may do there; it changes nothing.

#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <iostream>
#include <string>

#include "db/database.h"
#include "db/schema.h"
#include "tools/stationdb/options.h"

namespace {

void fail(const QString& text) {
  std::fprintf(stderr, "stationdb: %s\n", qPrintable(text));
}

// One line of standard input; without echo when it is a terminal.
QString readSecret(const char* prompt) {
  const bool tty = isatty(STDIN_FILENO);
  termios saved{};
  if (tty) {
    std::fprintf(stderr, "%s", prompt);
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fprintf(stderr, "\n");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return QString::fromStdString(line);
}

int addUser(const QStringList& args) {
  const tools::UserOptions opt = tools::parseUserOptions(args);
  if (!opt.error.isEmpty()) {
    fail(opt.error + QStringLiteral("; ") + tools::usage());
    return 2;
  }
  QString password;
  if (opt.create) {
    password = readSecret("Password of the new user: ");
    if (password.isEmpty()) {
      fail(QStringLiteral("no password given"));
      return 2;
    }
    if (isatty(STDIN_FILENO) && readSecret("Once more: ") != password) {
      fail(QStringLiteral("the two passwords differ"));
      return 2;
    }
  }
  try {
    db::ScriptRunner run(opt.database, db::Credentials::fromEnvironment(), 3);
    // DDL takes no parameters: the name is checked by the parser, the password quoted.
    if (opt.create)
      run.execute(QStringLiteral("CREATE USER %1 PASSWORD %2 USING PLUGIN Srp")
                      .arg(opt.name, db::quoteLiteral(password)));
    run.execute(QStringLiteral("GRANT %1 TO USER %2").arg(opt.role, opt.name));
  } catch (const db::Error& e) {
    fail(tools::oneLine(e.text()));
    return 1;
  }
  std::printf("user %s %s role %s in %s\n", qPrintable(opt.name),
              opt.create ? "created with" : "granted", qPrintable(opt.role),
              qPrintable(opt.database));
  return 0;
}

// What a desk's credentials may do in a station database: read the trips, change the
// settings row, read the stored passwords. The change is tried and rolled back, so the
// answer is the server's own and not a reading of the grants.
int check(const QStringList& args) {
  const tools::CheckOptions opt = tools::parseCheckOptions(args);
  if (!opt.error.isEmpty()) {
    fail(opt.error + QStringLiteral("; ") + tools::usage());
    return 2;
  }
  try {
    db::Database db(QStringLiteral("stationdb"));
    db.open(opt.database, db::Credentials::fromEnvironment());
    const auto who = db.first("SELECT CURRENT_USER AS U, CURRENT_ROLE AS R FROM RDB$DATABASE");
    std::printf("connected to %s as %s, role %s\n", qPrintable(opt.database),
                qPrintable(who->toString("U")), qPrintable(who->toString("R")));
    std::printf("trips: %d\n", db.scalar("SELECT COUNT(*) FROM CRUISE").toInt());
    auto refusal = [](const db::Error& e) {
      return tools::oneLine(e.text()).section(QStringLiteral("; "), 0, 1);
    };
    try {
      db::Database::Transaction t(db);
      db.exec("UPDATE SETTING SET STATION = STATION");
      std::printf("settings: may be changed\n");
    } catch (const db::Error& e) {
      std::printf("settings: may not be changed (%s)\n", qPrintable(refusal(e)));
    }
    try {
      db.scalar("SELECT COUNT(*) FROM CASHIER_SECRET");
      std::printf("stored passwords: readable\n");
    } catch (const db::Error& e) {
      std::printf("stored passwords: not readable (%s)\n", qPrintable(refusal(e)));
    }
  } catch (const db::Error& e) {
    fail(tools::oneLine(e.text()));
    return 1;
  }
  return 0;
}

int setNetwork(const QStringList& args) {
  const tools::NetworkOptions opt = tools::parseNetworkOptions(args);
  if (!opt.error.isEmpty()) {
    fail(opt.error + QStringLiteral("; ") + tools::usage());
    return 2;
  }
  try {
    db::Database db(QStringLiteral("stationdb"));
    db.open(opt.database, db::Credentials::fromEnvironment());
    db::Database::Transaction t(db);
    if (!opt.own.isEmpty()) {
      const int station = db.scalar("SELECT STATION FROM STATION WHERE KOD = ?", {opt.own}).toInt();
      if (station <= 0) throw db::Error(QStringLiteral("no station with code %1").arg(opt.own));
      db.exec("UPDATE SETTING SET STATION = ?, KOD_REPORT = ?", {station, opt.own.toInt()});
    }
    for (const auto& [kod, location] : opt.peers)
      if (db.exec("UPDATE STATION SET IP = ? WHERE KOD = ?", {location, kod}) < 1)
        throw db::Error(QStringLiteral("no station with code %1").arg(kod));
    t.commit();
  } catch (const db::Error& e) {
    fail(tools::oneLine(e.text()));
    return 1;
  }
  std::printf("network set in %s\n", qPrintable(opt.database));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (app.arguments().size() > 1 && app.arguments()[1] == QLatin1String("network"))
    return setNetwork(app.arguments().mid(1));
  if (app.arguments().size() > 1 && app.arguments()[1] == QLatin1String("user"))
    return addUser(app.arguments().mid(1));
  if (app.arguments().size() > 1 && app.arguments()[1] == QLatin1String("check"))
    return check(app.arguments().mid(1));
  const tools::CreateOptions opt = tools::parseCreateOptions(app.arguments().mid(1));
  if (!opt.error.isEmpty()) {
    fail(opt.error + QStringLiteral("; ") + tools::usage());
    return 2;
  }
  try {
    db::createDatabase(opt.location, db::Credentials::fromEnvironment(), opt.kind, opt.demo);
  } catch (const db::Error& e) {
    fail(tools::oneLine(e.text()));
    return 1;
  }
  std::printf("created %s\n", qPrintable(opt.location));
  return 0;
}
