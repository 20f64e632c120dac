/*
 * Reads the desk's two configuration files and answers the questions built on them: which server a
 * database location names, whether the desk may send its credentials there, and which desks a
 * comma list names. StationIni and LocalConfig are plain values filled once from the working
 * folder. The free functions keep no state; ServerAllowed builds on ServerOf, and IsTerminalDesk
 * builds on parseDeskList.
 */
#include "desk/config.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

namespace desk {

StationIni StationIni::read(const QString& folder) {
  StationIni ini;
  QFile f(QDir(folder).filePath("station.ini"));
  if (!f.open(QIODevice::ReadOnly)) return ini;
  ini.found = true;
  // Desks were set up with Windows editors: accept CRLF and a UTF-8 byte-order mark.
  QByteArray data = f.readAll();
  if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
  const QList<QByteArray> raw = data.split('\n');
  // Only the first five lines are kept. A shorter file leaves the remaining lines empty, and
  // anything past line five is ignored.
  for (int i = 0; i < 5 && i < raw.size(); ++i) {
    QString line = QString::fromUtf8(raw[i]);
    if (line.endsWith('\r')) line.chop(1);
    ini.lines[i] = line;
  }
  return ini;
}

LocalConfig LocalConfig::read(const QString& workDir) {
  LocalConfig c;
  QDir dir(workDir);
  // The defaults are set first, and station.conf overrides a key only when it is present and
  // non-blank. absoluteFilePath resolves a relative value against the working folder and keeps an
  // absolute one as it is.
  c.workDir = dir.absolutePath();
  c.defaultStationBase = dir.absoluteFilePath("BAZA/STATION.GDB");
  c.logDir = dir.absoluteFilePath("LOG");
  c.exportDir = dir.absoluteFilePath("EXPORT");
  c.accountingDir = dir.absoluteFilePath("EXPORT/ACCOUNTING");
  const QString confPath = dir.filePath("station.conf");
  if (QFile::exists(confPath)) {
    QSettings s(confPath, QSettings::IniFormat);
    const QString base = s.value("paths/station_base").toString().trimmed();
    if (!base.isEmpty()) c.defaultStationBase = dir.absoluteFilePath(base);
    const QString log = s.value("paths/log_dir").toString().trimmed();
    if (!log.isEmpty()) c.logDir = dir.absoluteFilePath(log);
    const QString exports = s.value("paths/export_dir").toString().trimmed();
    if (!exports.isEmpty()) c.exportDir = dir.absoluteFilePath(exports);
    const QString accounting = s.value("paths/accounting_dir").toString().trimmed();
    if (!accounting.isEmpty()) c.accountingDir = dir.absoluteFilePath(accounting);
    bool ok = false;
    const int t = s.value("fiscal/timeout_ms").toInt(&ok);
    // A zero, negative or non-numeric value keeps the default, and the port must also lie in
    // 1..65535.
    if (ok && t > 0) c.fiscalTimeoutMs = t;
    const int port = s.value("fiscal/service_port").toInt(&ok);
    if (ok && port > 0 && port < 65536) c.fiscalServicePort = port;
    // QSettings hands "a, b" back as a list and "a b" as one text: both mean two hosts.
    for (const QString& piece : s.value("security/allowed_hosts").toStringList())
      for (const QString& host : piece.split(QRegularExpression("[\\s,;]+"), Qt::SkipEmptyParts))
        c.allowedHosts << host;
  }
  return c;
}

QString ServerOf(const QString& location) {
  const QString p = location.trimmed();
  const int colon = p.indexOf(':');
  // "C:/..." and "/..." are files; so is anything without a colon.
  if (colon <= 1 || p.startsWith('/')) return {};
  return p.left(colon).trimmed();
}

bool ServerAllowed(const QString& location, const QString& home, const QStringList& allowed) {
  const QString server = ServerOf(location);
  if (server.isEmpty()) return true;
  if (server.compare(ServerOf(home), Qt::CaseInsensitive) == 0) return true;
  // Example: server "srv/3051" has host "srv", so entry "srv" allows it and entry "srv/3050" does
  // not. A local home gives an empty ServerOf, which matches no remote server.
  const QString host = server.section('/', 0, 0);
  for (const QString& a : allowed) {
    const QString entry = a.trimmed();
    if (entry.compare(server, Qt::CaseInsensitive) == 0) return true;
    if (!entry.contains('/') && entry.compare(host, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

std::vector<int> parseDeskList(const QString& text, int limit) {
  std::vector<int> out;
  const QString t = text.trimmed();
  if (t.isEmpty()) return out;
  const QStringList pieces = t.split(',');
  // limit counts the numbers kept, not the pieces: "3,,x,5" with limit 2 gives {3,5}.
  for (int i = 0; i < pieces.size() && static_cast<int>(out.size()) < limit; ++i) {
    // Blank pieces (also after the last comma) and pieces that are no number name no desk.
    bool ok = false;
    const int n = pieces[i].trimmed().toInt(&ok);
    if (ok) out.push_back(n);
  }
  return out;
}

bool IsTerminalDesk(const QString& list, int desk) {
  // This uses the default limit, so a desk listed after the hundredth number is never found.
  for (int d : parseDeskList(list))
    if (d == desk) return true;
  return false;
}

}  // namespace desk
