#pragma once
// The station chooser as the windows that link to another station use it: the data module's
// list of linkable stations shown in "Удаленные автостанции" (ui/station_chooser.h). Lives with
// the sale windows, which the login window links as well, because it needs both the data
// module and the window toolkit.

#include "desk/dmst.h"

namespace sale {

// The station taken (code 0 after Esc, on closing the window, or when the list cannot be
// read: that error is shown).
desk::RemoteStation ChooseRemoteStation(desk::TDmSt& dm);

}  // namespace sale
