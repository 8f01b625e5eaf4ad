// DlgAbout.h — the About box: the splash picture with OK and "&Support...", which opens the
// system information dialog.
#pragma once

#include <windows.h>

// Runs dialog 736 modally over owner, titled "About Pelorix Vorlan" and laid out around the
// splash picture. Returns IDOK for OK, 0 for Cancel (Esc) or when the box could not be started
// (reported: 65289 "About ___VENDOR___ ___APP___").
int DlgAbout_Run(HWND owner);
