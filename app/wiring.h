#pragma once
// The ways between subsystems' windows that no subsystem may take itself (a window of one may
// not include another's): the program sets each hook once at start-up.

namespace desk {
class TDmSt;
}

namespace app {

void wireWindows(desk::TDmSt& dm);

}  // namespace app
