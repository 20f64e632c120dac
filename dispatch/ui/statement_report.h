#pragma once
// The printed statement of a departing trip ("Ведомость") and its extra-baggage statement
// ("Приложение к ведомости"), as exporting::Report templates filled from the rules' values.
// The second layout is the one sent by mail: the same fields and totals in one file.

#include "dispatch/day_trips.h"
#include "export/report.h"

namespace dispatch {

exporting::Report StatementReport(const StatementPrint& p, bool second = false);
exporting::Report BaggageReport(const BaggagePrint& p);

}  // namespace dispatch
