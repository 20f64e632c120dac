#pragma once
// Keyboard routines of the windows.

namespace ui {

// Drops key presses that are waiting to be handled, so that keys typed during a slow step are
// not replayed into the next window.
void FlushKeyboard();
// Switch the keyboard layout for the input that follows; false (and nothing changed) where the
// display server does not let a program do it.
bool SwitchToRussianLayout();
bool SwitchToEnglishLayout();

}  // namespace ui
