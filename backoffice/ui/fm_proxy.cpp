/*
 * Builds the power-of-attorney dialog. The head fields are filled once from the station database
 * and the carrier's name, and the list comes from Proxies on the report database, which the
 * ReportBaseUse member keeps open while the dialog lives. Enter in the search field reloads the
 * list and moves to it when rows came back; Enter in the list stores that row and accepts.
 * ChooseProxy wraps the dialog and turns every outcome into a key and a name.
 */
#include "backoffice/ui/fm_proxy.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "base/messages.h"
#include "desk/dmst.h"
#include "ui/keyboard.h"

namespace backoffice {

namespace {

template <class W>
W* named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

TFmProxy::TFmProxy(desk::TDmSt& dm, int carrier, int route, const QDate& date, QWidget* parent)
    : ui::FormDialog(QStringLiteral("Наличие доверенности"), parent),
      dm_(dm),
      report_(dm),
      carrier_(carrier),
      route_(route),
      date_(date) {
  setObjectName(QStringLiteral("TFmProxy"));
  auto* head = new QFormLayout();
  EdDate = named(new QLineEdit(date.toString(QStringLiteral("dd.MM.yyyy")), this), "EdDate");
  EdCarrier = named(new QLineEdit(this), "EdCarrier");
  EdRoute = named(new QLineEdit(this), "EdRoute");
  // A failure reading the carrier or route name is shown, and the dialog still opens with that
  // field left blank.
  try {
    // A carrier code below 1 leaves the carrier field empty.
    if (carrier >= 1) EdCarrier->setText(dm_.GetCarrierNameByReportCode(carrier));
    EdRoute->setText(RouteNameByMnst(dm_.DbStation, route));
  } catch (const db::Error& e) {
    base::messages().showMessage(e.text());
  }
  for (QLineEdit* e : {EdDate, EdCarrier, EdRoute}) e->setEnabled(false);
  EdFind = named(new QLineEdit(this), "EdFind");
  head->addRow(QStringLiteral("Дата"), EdDate);
  head->addRow(QStringLiteral("Перевозчик"), EdCarrier);
  head->addRow(QStringLiteral("Маршрут"), EdRoute);
  head->addRow(QStringLiteral("Поиск"), EdFind);
  body()->addLayout(head);
  model_ = new ui::RowsModelOf<ProxyRow>(
      {QStringLiteral("Владелец")}, [](const ProxyRow& p) { return QStringList{p.name}; }, this);
  DBGProxy = ui::listView(model_, QStringLiteral("DBGProxy"), this);
  body()->addWidget(DBGProxy, 1);
  form()
      .field(EdFind, QStringLiteral("Укажите фрагмент имени и нажмите Enter Esc-Выход"),
             [this] {
               reload();
               if (!model_->rows().empty()) form().focus(DBGProxy);
             })
      .field(DBGProxy, QStringLiteral("Enter-Выбор Esc-Выход"), [this] { choose(); });
  setInitialField(EdFind);
  // Holders' names are typed in Russian; the search field has the focus at opening.
  ui::SwitchToRussianLayout();
  resize(600, 400);
  // With the report database closed nothing is queried; ChooseProxy then refuses to show the
  // dialog.
  if (report_.ok()) reload();
}

void TFmProxy::reload() {
  if (!report_.ok()) return;
  try {
    model_->setRows(Proxies(dm_.DbReport, carrier_, route_, date_, EdFind->text()));
  } catch (const db::Error& e) {
    // A failed query leaves an empty list rather than the rows of the previous search.
    model_->clear();
    base::messages().showMessage(e.text());
  }
  ui::selectFirstRow(DBGProxy);
}

void TFmProxy::choose() {
  const ProxyRow* p = model_->row(ui::currentRow(DBGProxy));
  // No current row, as with an empty list: Enter does nothing and the dialog stays open.
  if (!p) return;
  chosen_ = std::pair(p->proxy, p->name);
  accept();
}

std::pair<int, QString> ChooseProxy(desk::TDmSt& dm, int carrier, int route, const QDate& date,
                                    QWidget* parent) {
  TFmProxy w(dm, carrier, route, date, parent ? parent : ui::dialogParent());
  if (!w.ready()) {
    base::messages().showMessage(reportBaseErrorMessage());
    return {0, QString()};
  }
  w.exec();
  // Esc or closing without a choice leaves chosen_ empty and yields 0 and an empty name; a report
  // database opened for the dialog is closed when w goes out of scope.
  if (const auto c = w.chosen()) return *c;
  return {0, QString()};
}

}  // namespace backoffice
