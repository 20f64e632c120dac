/*
 * Turns the argument lists that main() hands over into option structs for create, network, user
 * and check. Each list starts at the subcommand word. Every parser stores the first problem it
 * finds in the struct's error field and returns at once, so an empty error means the other fields
 * are usable. Arguments are read left to right, database paths are trimmed, and unknown dash
 * options and a second database are rejected. usage() is the text main() appends after each parse
 * error, and oneLine() flattens multi-line database errors for main()'s one-line messages.
 */
#include "tools/stationdb/options.h"

#include <QRegularExpression>

namespace tools {

// Kept on one line with the forms separated by " | ", because main() appends it after "; " to the
// error text.
QString usage() {
  return QStringLiteral(
      "usage: stationdb create <path-or-host:path> [--report|--archive] [--demo] | "
      "stationdb user add|grant NAME --role desk|admin --database host[/port]:path | "
      "stationdb check <path-or-host:path> | "
      "stationdb network <path-or-host:path> [--own KOD] [--peer KOD=LOCATION]...");
}

// args[0] must be the word create. main() sends every first word it does not recognise here, so an
// unknown word is named in the error. Flags may come before or after the single location.
CreateOptions parseCreateOptions(const QStringList& args) {
  CreateOptions o;
  if (args.isEmpty() || args.first() != QLatin1String("create")) {
    o.error = args.isEmpty() ? QStringLiteral("no command given")
                             : QStringLiteral("unknown command: %1").arg(args.first());
    return o;
  }
  // The two kind flags are only collected here, so their conflict is judged after every argument
  // has been seen.
  bool report = false;
  bool archive = false;
  for (const QString& a : args.mid(1)) {
    if (a == QLatin1String("--report")) {
      report = true;
    } else if (a == QLatin1String("--archive")) {
      archive = true;
    } else if (a == QLatin1String("--demo")) {
      o.demo = true;
    } else if (a.startsWith('-')) {
      o.error = QStringLiteral("unknown option: %1").arg(a);
      return o;
    } else if (!o.location.isEmpty()) {
      o.error = QStringLiteral("more than one database given");
      return o;
    } else {
      o.location = a.trimmed();
    }
  }
  // Only one error is kept, and a missing path wins over the flag conflicts: "create --report
  // --archive" reports no path, not the conflict.
  if (o.location.isEmpty()) {
    o.error = QStringLiteral("no database path given");
  } else if (report && archive) {
    o.error = QStringLiteral("--report and --archive exclude each other");
  } else if (o.demo && archive) {
    o.error = QStringLiteral("--demo is for a station or report database only");
  }
  // kind is filled even when error is set. With neither flag it is Station, and report and archive
  // together already carry an error.
  o.kind = report ? db::DbKind::Report : archive ? db::DbKind::Archive : db::DbKind::Station;
  return o;
}

// --own takes a bare code and --peer takes KOD=LOCATION. A code must be 1 to 7 digits and is
// left-padded with zeros to seven, so "--peer 42=host:/db" yields ("0000042", "host:/db"). A
// repeated --own keeps the last value, and every --peer is appended, duplicates included.
NetworkOptions parseNetworkOptions(const QStringList& args) {
  NetworkOptions o;
  static const QRegularExpression kod("^[0-9]{1,7}$");
  if (args.isEmpty() || args[0] != QLatin1String("network")) {
    o.error = QStringLiteral("expected: network DATABASE");
    return o;
  }
  for (int i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--own") || a == QLatin1String("--peer")) {
      // The value is the next argument, consumed by ++i even when it starts with a dash.
      if (i + 1 >= args.size()) {
        o.error = QStringLiteral("%1 needs a value").arg(a);
        return o;
      }
      const QString v = args[++i].trimmed();
      // For --peer the code is the text before the first '='. For --own the whole value is the
      // code, so "--own 5=x" fails the digit check.
      const QString k = a == QLatin1String("--own") ? v : v.section('=', 0, 0).trimmed();
      if (!kod.match(k).hasMatch()) {
        o.error = QStringLiteral("a station code is up to 7 digits: %1").arg(k);
        return o;
      }
      const QString padded = k.rightJustified(7, '0');
      if (a == QLatin1String("--own")) {
        o.own = padded;
      } else {
        // section('=', 1) keeps everything after the first '=', so later '=' signs stay in the
        // location; "42=" gives an empty location and the error below.
        const QString location = v.section('=', 1).trimmed();
        if (location.isEmpty()) {
          o.error = QStringLiteral("--peer needs KOD=LOCATION: %1").arg(v);
          return o;
        }
        o.peers.append({padded, location});
      }
    } else if (a.startsWith('-')) {
      o.error = QStringLiteral("unknown option: %1").arg(a);
      return o;
    } else if (!o.database.isEmpty()) {
      o.error = QStringLiteral("more than one database given");
      return o;
    } else {
      o.database = a.trimmed();
    }
  }
  // Only a missing database is reported; neither --own nor --peer is required.
  if (o.database.isEmpty()) o.error = QStringLiteral("no database path given");
  return o;
}

// Needs at least user, add or grant, and NAME. The name is upper-cased before the pattern check (a
// letter, then up to 62 letters, digits or _), so "bob" becomes "BOB" and can go unquoted into the
// DDL that main() builds.
UserOptions parseUserOptions(const QStringList& args) {
  UserOptions o;
  if (args.size() < 3 || args[0] != QLatin1String("user") ||
      (args[1] != QLatin1String("add") && args[1] != QLatin1String("grant"))) {
    o.error = QStringLiteral("expected: user add NAME or user grant NAME");
    return o;
  }
  o.create = args[1] == QLatin1String("add");
  static const QRegularExpression name("^[A-Za-z][A-Za-z0-9_]{0,62}$");
  o.name = args[2].toUpper();
  if (!name.match(o.name).hasMatch()) {
    o.error = QStringLiteral("a user name is letters, digits and _: %1").arg(args[2]);
    return o;
  }
  for (int i = 3; i < args.size(); ++i) {
    const QString a = args[i];
    // --role or --database as the last argument, with no value after it, falls through to the
    // unknown-argument error.
    const bool more = i + 1 < args.size();
    if (a == QLatin1String("--role") && more) {
      // The role word is lower-cased, so "Desk" and "DESK" are both accepted.
      const QString r = args[++i].toLower();
      if (r == QLatin1String("desk"))
        o.role = QStringLiteral("ST_DESK");
      else if (r == QLatin1String("admin"))
        o.role = QStringLiteral("ST_ADMIN");
      else {
        o.error = QStringLiteral("--role is desk or admin, not %1").arg(r);
        return o;
      }
    } else if (a == QLatin1String("--database") && more) {
      o.database = args[++i].trimmed();
    } else if (a.startsWith(QLatin1String("--password"))) {
      o.error = QStringLiteral("the password is read from the terminal or standard input");
      return o;
    } else {
      o.error = QStringLiteral("unknown argument: %1").arg(a);
      return o;
    }
  }
  // The role is checked before the database. The database must be given and must not be what
  // db::isLocalPath takes for a local path.
  if (o.role.isEmpty())
    o.error = QStringLiteral("--role desk|admin is required");
  else if (o.database.isEmpty() || db::isLocalPath(o.database))
    o.error = QStringLiteral("--database host[/port]:path of a station database on a server");
  return o;
}

// Exactly one non-dash argument may follow check; with none the missing-path error is set.
CheckOptions parseCheckOptions(const QStringList& args) {
  CheckOptions o;
  if (args.isEmpty() || args[0] != QLatin1String("check")) {
    o.error = QStringLiteral("expected: check DATABASE");
    return o;
  }
  for (const QString& a : args.mid(1)) {
    if (a.startsWith('-')) {
      o.error = QStringLiteral("unknown option: %1").arg(a);
      return o;
    }
    if (!o.database.isEmpty()) {
      o.error = QStringLiteral("more than one database given");
      return o;
    }
    o.database = a.trimmed();
  }
  if (o.database.isEmpty()) o.error = QStringLiteral("no database path given");
  return o;
}

// Splits on newlines, trims each line and drops blank ones before joining them with "; ". An empty
// text gives an empty string. check() in main.cpp keeps the first two of these "; "-separated
// parts of a refusal.
QString oneLine(const QString& text) {
  QStringList parts;
  for (const QString& l : text.split('\n')) {
    const QString t = l.trimmed();
    if (!t.isEmpty()) parts << t;
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace tools
