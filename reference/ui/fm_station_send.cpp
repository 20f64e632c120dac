// The station directory sends its list: to the web database, to a dBASE file, to the
// network's stations.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>

#include "base/messages.h"
#include "desk/rights.h"
#include "export/dbase.h"
#include "export/gridexport.h"
#include "reference/site_export.h"
#include "reference/ui/fm_station.h"
#include "reference/ui/fm_station_cells.h"
#include "reference/ui/routes_rate_menu.h"
#include "ui/filters.h"
#include "ui/keyboard.h"

namespace reference {

using namespace station_cells;

// Asks first, with "no" as the default. It opens the web database with the IHOST, IBASE, IUSER and
// IPASSWORD settings and sends the station table there. Either kind of error closes the site
// connection, shows its text and returns before the " Выполнено " message; on success the
// connection is closed and that message is shown.
void TFmStation::exportToSite() {
  if (!base::messages().askYesNo(QStringLiteral("Отправить информацию на сайт "), false)) return;
  const desk::Settings& s = dm_.QSetting;
  SiteDb site;
  try {
    site.open(SiteLogin::fromSettings(
        s.str(QStringLiteral("IHOST")), s.str(QStringLiteral("IBASE")),
        s.str(QStringLiteral("IUSER")), s.str(QStringLiteral("IPASSWORD"))));
    exportStationsToSite(dm_.DbStation, site);
  } catch (const SiteError& e) {
    site.close();
    base::messages().showMessage(e.text());
    return;
  } catch (const db::Error& e) {
    site.close();
    base::messages().showMessage(e.text());
    return;
  }
  site.close();
  base::messages().showMessage(QStringLiteral(" Выполнено "));
}

// With no stations nothing is written. Each station becomes a row of key and name, appended to
// station.dbf in the local export directory, which is created first if it is missing. A failed
// append shows the error text it returned.
void TFmStation::exportToFile() {
  if (stations().empty()) return;
  std::vector<QVariantList> rows;
  for (const StationRow& s : stations()) rows.push_back({s.key, s.name});
  QDir().mkpath(dm_.local.exportDir);
  QString error;
  // The readers of the file know these two fields; a table that exists keeps its own layout.
  if (!exporting::AppendDbf(
          QDir(dm_.local.exportDir).filePath(QStringLiteral("station.dbf")),
          {{QStringLiteral("STATION"), 'N', 11, 0}, {QStringLiteral("NAME"), 'C', 100, 0}}, rows,
          &error))
    base::messages().showMessage(error);
}

void TFmStation::sendToStations() {
  const StationRow* current = this->current();
  if (!current) return;
  const StationRow station = *current;
  // A station with no code is refused before the rights check and the question.
  if (station.kod.isEmpty()) {
    base::messages().showMessage(QStringLiteral(" Не указан код автостанции "));
    return;
  }
  if (!mayEditDirectory(dm_, QStringLiteral("передача станции на автостанции"))) return;
  if (!base::messages().askYesNo(QStringLiteral("Отправить информацию на удаленные автостанции "),
                                 false))
    return;
  // Records whether the report database was closed beforehand, so that at the end only a
  // connection opened here is closed again; one that was already open stays open.
  const bool opened = !dm_.DbReport.isOpen();
  if (!dm_.OpenReportBase()) {
    base::messages().showMessage(QStringLiteral(" Ошибка при подключении к базе отчетов "));
    return;
  }
  std::vector<NetworkStation> targets;
  guarded([&] {
    targets = networkStations(dm_.DbReport, dm_.QSetting.toInt(QStringLiteral("KOD_REPORT")));
  });
  std::vector<std::pair<int, SendOutcome>> results;
  // Each network station gets one outcome, Failed unless the send completes. A station the desk
  // may not connect to stays Failed without a log entry. One whose open or send throws is logged
  // with its report code and also stays Failed.
  for (const NetworkStation& t : targets) {
    SendOutcome outcome = SendOutcome::Failed;
    // Another station's database: its server must be one this desk may reach.
    if (dm_.MayConnect(t.location)) {
      // Each target gets its own connection, named "exchange", and it is closed after every
      // attempt, whether that attempt succeeded or not.
      db::Database target(QStringLiteral("exchange"));
      try {
        target.open(t.location, dm_.credentials);
        outcome = sendStationTo(target, station, ChCorrect->isChecked());
      } catch (const db::Error& e) {
        dm_.WriteLog(
            QStringLiteral("Передача станции на ") + QString::number(t.kodReport) + ": " + e.text(),
            dm_.CurCheckOut);
      }
      target.close();
    }
    // Results keep the order of the targets and pair each report code with its outcome for the
    // summary shown at the end.
    results.emplace_back(t.kodReport, outcome);
  }
  if (opened) dm_.CloseReportBase();
  base::messages().showMessage(sendSummary(results));
}

}  // namespace reference
