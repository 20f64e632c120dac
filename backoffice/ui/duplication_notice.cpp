/*
 * A hidden group box that, for one call of run, shows a warning and a progress bar, lets
 * DuplicateData report each table and batch through show, and hides again; running_ keeps a second
 * call out while one is under way.
 */
#include "backoffice/ui/duplication_notice.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"

namespace backoffice {

DuplicationNotice::DuplicationNotice(QWidget* parent) : QGroupBox(parent) {
  setObjectName(QStringLiteral("GbDuplication"));
  setTitle(QStringLiteral("ВНИМАНИЕ"));
  auto* lay = new QVBoxLayout(this);
  lay->addWidget(new QLabel(QStringLiteral("ИДЕТ ДУБЛИРОВАНИЕ ИНФОРМАЦИИ !!!"), this));
  lay->addWidget(new QLabel(QStringLiteral("ПОДОЖДИТЕ"), this));
  PbTables = new QProgressBar(this);
  PbTables->setObjectName(QStringLiteral("PbTables"));
  // One step per table plus one for the settings row; show then resets the maximum from the run's
  // own total.
  PbTables->setRange(0, int(DuplicatedTables().size()) + 1);
  PbTables->setValue(0);
  lay->addWidget(PbTables);
  LProgress = new QLabel(this);
  LProgress->setObjectName(QStringLiteral("LProgress"));
  lay->addWidget(LProgress);
  hide();
}

void DuplicationNotice::show(const DuplicationProgress& p) {
  LProgress->setText(QStringLiteral("Таблиц %1 из %2, записей %3: %4")
                         .arg(p.tablesDone)
                         .arg(p.tablesTotal)
                         .arg(p.rows)
                         .arg(p.title));
  PbTables->setMaximum(p.tablesTotal);
  PbTables->setValue(p.tablesDone);
  // Painting only: a key pressed now must not start another operation mid-run.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

DuplicationResult DuplicationNotice::run(desk::TDmSt& dm) {
  // The refused call returns ok false with an empty message, so nothing is shown to the cashier
  // for it.
  if (running_) {
    DuplicationResult busy;
    busy.error = QStringLiteral("duplication already running");
    return busy;
  }
  running_ = true;
  PbTables->setValue(0);
  LProgress->clear();
  QGroupBox::show();
  // Paints the notice before DuplicateData starts, since the run itself handles events only
  // through show.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  base::messages().showMessage(QStringLiteral(" Для дублирования информации нажмите Enter "));
  const DuplicationResult r = DuplicateData(dm, [this](const DuplicationProgress& p) { show(p); });
  hide();
  running_ = false;
  // Shown only after the notice is hidden and running_ is cleared.
  if (!r.ok) base::messages().showMessage(r.message);
  return r;
}

}  // namespace backoffice
