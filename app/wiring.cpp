#include "app/wiring.h"

#include <optional>
#include <utility>

#include "backoffice/ui/fm_proxy.h"
#include "desk/dmst.h"
#include "dispatch/ui/fm_cruise_day.h"
#include "dispatch/ui/fm_trans_plant.h"
#include "money/ui/fm_cashier.h"
#include "payments/ui/fm_cash_order.h"
#include "reference/ui/fm_carrier.h"
#include "reference/ui/fm_cruise.h"
#include "reference/ui/fm_station.h"
#include "sale/ui/fm_sel_ticket.h"

namespace app {

namespace {

// A directory's choice as the cash order takes it: nothing when none was chosen.
payments::TFmCash_Order::Pick pick(int key, const QString& name) {
  if (key <= 0) return std::nullopt;
  return std::make_pair(key, name);
}

}  // namespace

void wireWindows(desk::TDmSt& dm) {
  // A statement double-clicked in the trip directory opens in the sale statements window.
  reference::TFmCruise::openStatement = [&dm](int statement, QWidget* parent) {
    sale::ShowSaleStatement(dm, statement, parent);
  };
  // The statements window picks its trip number from the trip directory (F2).
  sale::TFmSelTicket::pickTrip = [](desk::TDmSt& d, QWidget* parent) {
    return reference::ChooseCruise(d, parent).nomer;
  };
  // The transfer window picks trips from the trip directory.
  dispatch::SetTripPicker(
      [](desk::TDmSt& d, QWidget* parent) { return reference::ChooseCruise(d, parent).nomer; });
  // The cash order picks from the directories, the day's trips and the proxies.
  payments::setCashOrderWiring([&dm](payments::TFmCash_Order& w) {
    w.chooseCarrier = [&dm, &w] {
      const reference::ChosenCarrier c = reference::ChooseCarrier(dm, &w);
      return pick(c.key, c.name);
    };
    w.chooseReportCarrier = [&dm, &w] {
      const reference::ChosenCarrier c = reference::ChooseCarrier(dm, &w);
      return pick(c.key > 0 ? c.kodRep : 0, c.name);
    };
    w.chooseEmployee = [&dm, &w] {
      const auto [key, name] = money::ChooseEmployee(dm, true, &w);
      return pick(key, name);
    };
    w.chooseStation = [&dm, &w] {
      const reference::ChosenStation s = reference::ChooseStation(dm, {}, &w);
      return pick(s.group ? 0 : s.key, s.name);
    };
    w.chooseReportStation = [&dm, &w] {
      const reference::ChosenReportStation s = reference::ChooseReportStation(dm, &w);
      return pick(s.kodReport, s.name);
    };
    w.chooseProxy = [&dm, &w](int carrier, int route, const QDate& day) -> std::optional<QString> {
      const auto [key, holder] = backoffice::ChooseProxy(dm, carrier, route, day, &w);
      if (key <= 0) return std::nullopt;
      return holder;
    };
    w.chooseStatement = [&dm, &w]() -> std::optional<payments::TFmCash_Order::StatementPick> {
      const dispatch::ChosenStatement s = dispatch::ChooseStatement(dm, &w);
      if (s.key <= 0) return std::nullopt;
      return payments::TFmCash_Order::StatementPick{s.key, s.text, s.kopecks, s.carrier};
    };
    w.showStatement = [&dm, &w](int cruiseWork) { sale::ShowSaleStatement(dm, cruiseWork, &w); };
  });
}

}  // namespace app
