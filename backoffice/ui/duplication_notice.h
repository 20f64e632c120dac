#pragma once
// The notice a window shows while the station's rows are duplicated into the report
// database ("ВНИМАНИЕ" / "ИДЕТ ДУБЛИРОВАНИЕ ИНФОРМАЦИИ !!!" / "ПОДОЖДИТЕ") with the progress:
// tables done of all, rows written and the table being copied. The window keeps painting
// between batches; keys and clicks wait until the run has ended, so nothing else starts in
// the middle of it.

#include <QGroupBox>

#include "backoffice/duplication.h"

class QLabel;
class QProgressBar;

namespace desk {
class TDmSt;
}

namespace backoffice {

class DuplicationNotice : public QGroupBox {
  Q_OBJECT

 public:
  explicit DuplicationNotice(QWidget* parent = nullptr);

  // Shows the notice, asks the cashier to go on (" Для дублирования информации нажмите
  // Enter "), runs DuplicateData with the progress shown, hides the notice and shows what
  // failed (the report database's connection message or the failing table). A second call
  // while one runs does nothing and returns a failure. Never throws.
  DuplicationResult run(desk::TDmSt& dm);

  bool running() const { return running_; }

  QLabel* LProgress = nullptr;  // "Таблиц 3 из 33, записей 1500: <title>"
  QProgressBar* PbTables = nullptr;

 private:
  void show(const DuplicationProgress& p);
  bool running_ = false;
};

}  // namespace backoffice
