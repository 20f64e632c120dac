#pragma once
// The station chooser as the windows that link to another station use it: the data module's
// list of linkable stations shown in "Удаленные автостанции" (ui/station_chooser.h). The sale,
// return, baggage and fee windows and the login window all link through it.

#include "desk/dmst.h"

namespace desk {

// The station taken (code 0 after Esc, on closing the window, or when the list cannot be
// read: that error is shown).
RemoteStation ChooseRemoteStation(TDmSt& dm);

}  // namespace desk
