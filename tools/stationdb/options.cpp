#include "tools/stationdb/options.h"

namespace tools {

QString usage() {
  return QStringLiteral(
      "usage: stationdb create <path-or-host:path> [--report|--archive] [--demo]");
}

CreateOptions parseCreateOptions(const QStringList& args) {
  CreateOptions o;
  if (args.isEmpty() || args.first() != QLatin1String("create")) {
    o.error = args.isEmpty() ? QStringLiteral("no command given")
                             : QStringLiteral("unknown command: %1").arg(args.first());
    return o;
  }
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
  if (o.location.isEmpty()) {
    o.error = QStringLiteral("no database path given");
  } else if (report && archive) {
    o.error = QStringLiteral("--report and --archive exclude each other");
  } else if (o.demo && (report || archive)) {
    o.error = QStringLiteral("--demo is for a station database only");
  }
  o.kind = report ? db::DbKind::Report : archive ? db::DbKind::Archive : db::DbKind::Station;
  return o;
}

QString oneLine(const QString& text) {
  QStringList parts;
  for (const QString& l : text.split('\n')) {
    const QString t = l.trimmed();
    if (!t.isEmpty()) parts << t;
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace tools
