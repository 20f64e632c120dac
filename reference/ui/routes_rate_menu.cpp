/*
 * Builds the parts that the directory windows share: the rate submenus and what each entry does,
 * the captions and cells of a rate row, and a loop that runs work in other stations' databases.
 * applyRateAction goes through the steps in a fixed order: the row key, the administrator's right,
 * then the write, with any db::Error caught and shown. atStations reuses the single DbCousin
 * connection, closing it before and after each station.
 */
#include "reference/ui/routes_rate_menu.h"

#include <QAction>
#include <QMenu>

#include "base/messages.h"
#include "desk/dmst.h"
#include "desk/rights.h"

namespace reference {

namespace {

// Gives the rate's part of an action's object name; a value outside the four cases gives an empty
// part, so the name starts with just "Ac".
QString objectPart(Rate r) {
  switch (r) {
    case Rate::StTake:
      return QStringLiteral("StTake");
    case Rate::Komission:
      return QStringLiteral("Komission");
    case Rate::Baggage:
      return QStringLiteral("Baggage");
    case Rate::RetPrice:
      return QStringLiteral("RetPrice");
  }
  return {};
}

QString title(Rate r) {
  switch (r) {
    case Rate::StTake:
      return QStringLiteral("Ст.сбор");
    case Rate::Komission:
      return QStringLiteral("Усл. п/п");
    case Rate::Baggage:
      return QStringLiteral("Багаж");
    case Rate::RetPrice:
      return QStringLiteral("Уд с пер");
  }
  return {};
}

// Only the RetPrice wording depends on carrierPrompts; the other three rates have one prompt each.
QString prompt(Rate r, bool carrier) {
  switch (r) {
    case Rate::StTake:
      return QStringLiteral("% Станционного сбора ");
    case Rate::Komission:
      return QStringLiteral("% Услуги пред продажи ");
    case Rate::Baggage:
      return QStringLiteral("% Багаж ");
    case Rate::RetPrice:
      return carrier ? QStringLiteral("% Удержания с перевозчика ")
                     : QStringLiteral("% Удержание с перевозчика ");
  }
  return {};
}

}  // namespace

bool mayEditDirectory(desk::TDmSt& dm, const QString& operation) {
  return desk::requireRight(dm, desk::Right::Adm, operation);
}

void showEditError(const QString& text) {
  base::messages().showMessage(QStringLiteral(" Ошибка при изменении информации ") + text);
}

// Makes one submenu per rate. The lambda copies act, r and a because it runs long after the loop
// has ended, and its context is the menu, so the connection goes away with it. Names come out as,
// for example, AcKomissionClear. RetPrice has no unit switch.
void addRateEntries(QMenu* menu, const std::function<void(Rate, RateAction)>& act) {
  for (Rate r : {Rate::StTake, Rate::Komission, Rate::Baggage, Rate::RetPrice}) {
    QMenu* sub = menu->addMenu(title(r));
    auto add = [&](const QString& text, RateAction a, const QString& name) {
      QAction* ac = sub->addAction(text);
      ac->setObjectName(QStringLiteral("Ac") + objectPart(r) + name);
      QObject::connect(ac, &QAction::triggered, menu, [act, r, a] { act(r, a); });
    };
    add(QStringLiteral("Изменить"), RateAction::Change, QStringLiteral("Change"));
    add(QStringLiteral("Удалить"), RateAction::Clear, QStringLiteral("Clear"));
    if (r != Rate::RetPrice)
      add(QStringLiteral("Изменить ед. изм"), RateAction::ToggleUnit, QStringLiteral("ToggleUnit"));
  }
}

bool applyRateAction(desk::TDmSt& dm, const RateTable& t, int key, const Rates& current, Rate rate,
                     RateAction action, bool carrierPrompts) {
  // A key of zero or less means no row is selected, so the call returns before the right is asked
  // for.
  if (key <= 0) return false;
  if (!mayEditDirectory(dm, QStringLiteral("ставки ") + t.table)) return false;
  try {
    switch (action) {
      case RateAction::Change: {
        // The value asked for starts from the current rate, or 0 when it is unset; cancelling
        // changes nothing.
        double value = current.value(rate).value_or(0);
        if (!base::messages().askNumber(value, prompt(rate, carrierPrompts))) return false;
        return setRate(dm.DbStation, t, key, rate, value);
      }
      case RateAction::Clear:
        // Clearing a rate that is already unset writes nothing and returns false.
        if (!current.value(rate)) return false;
        return setRate(dm.DbStation, t, key, rate, std::nullopt);
      case RateAction::ToggleUnit:
        return toggleFix(dm.DbStation, t, key, rate);
    }
  } catch (const db::Error& e) {
    showEditError(e.text());
  }
  return false;
}

bool toggleRowUnit(desk::TDmSt& dm, const RateTable& t, int key, Rate rate) {
  // An empty Rates is enough here, because the ToggleUnit branch never reads the current rates.
  return applyRateAction(dm, t, key, {}, rate, RateAction::ToggleUnit);
}

// These captions must match rateRowCells column for column: nine columns, or ten with the kind
// first.
QStringList rateRowCaptions(bool withKind) {
  QStringList c;
  if (withKind) c << QStringLiteral("Тип рейса");
  c << QStringLiteral("Ст. сбор") << QStringLiteral("изм") << QStringLiteral("Усл п/п")
    << QStringLiteral("изм") << QStringLiteral("Багаж") << QStringLiteral("изм")
    << (withKind ? QStringLiteral("% Удержания") : QStringLiteral("Удерж с пер"))
    << (withKind ? QStringLiteral("Начало") : QStringLiteral("Дата начала"))
    << (withKind ? QStringLiteral("Окончание") : QStringLiteral("Дата окончания"));
  return c;
}

QStringList rateRowCells(const RateRow& r, bool withKind) {
  QStringList c;
  if (withKind) c << r.vid;
  const Rates& x = r.rates;
  c << rateText(x.stTake) << unitText(x.stTakeFix) << rateText(x.komission)
    << unitText(x.komissionFix) << rateText(x.baggage) << unitText(x.baggageFix)
    << rateText(x.retPrice) << r.begin.toString(QStringLiteral("dd.MM.yyyy"))
    << r.end.toString(QStringLiteral("dd.MM.yyyy"));
  return c;
}

QString atStations(desk::TDmSt& dm, const QString& location,
                   const std::function<QString(db::Database&)>& work) {
  // Refused because the second connection holds the home database while another station is linked.
  if (dm.LinkedToRemote()) {
    // The second connection holds the home database while another station is linked.
    base::messages().showMessage(QStringLiteral(" Ошибка при подключении к удаленной станции "));
    return {};
  }
  auto one = [&](const QString& where) {
    // The result stays "Ошибка" for a blank path, for a station MayConnect refuses, or when work
    // throws; the thrown error is logged under the station's path.
    QString result = QStringLiteral("Ошибка");
    const QString path = where.trimmed();
    if (!path.isEmpty() && dm.MayConnect(path)) {
      try {
        dm.DbCousin.close();
        dm.DbCousin.open(path, dm.credentials);
        result = work(dm.DbCousin);
      } catch (const db::Error& e) {
        dm.WriteLog(QStringLiteral("Автостанция ") + path + QStringLiteral(": ") + e.text(),
                    dm.CurCheckOut);
      }
    }
    dm.DbCousin.close();
    return result;
  };
  // A given location runs only that station and never opens the report database.
  if (!location.trimmed().isEmpty()) return one(location);
  if (!dm.OpenReportBase()) {
    base::messages().showMessage(QStringLiteral(" Ошибка при подключении к базе отчетов "));
    return {};
  }
  QString text;
  try {
    // Lists the stations in work, leaving out this desk's own report code.
    const auto stations = dm.DbReport.query(
        "SELECT B_NAME, KOD_REPORT FROM STATION WHERE IN_WORK = 'T' AND KOD_REPORT <> ?",
        {dm.ReportCode});
    bool first = true;
    for (const db::Row& s : stations) {
      const QString code = QString::number(s.toInt(QStringLiteral("KOD_REPORT")));
      const QString result = one(s.toString(QStringLiteral("B_NAME")));
      // For example, stations 5 and 7 returning "A" and "B" give "5 = A\n\r,7=B\n\r".
      text += first ? code + QStringLiteral(" = ") + result
                    : QStringLiteral(",") + code + QStringLiteral("=") + result;
      text += QStringLiteral("\n\r");
      first = false;
    }
  } catch (const db::Error& e) {
    // A failed query keeps the lines already gathered and adds the error text; the report base is
    // closed in either case.
    text += e.text();
  }
  dm.CloseReportBase();
  dm.DbCousin.close();
  return text;
}

}  // namespace reference
