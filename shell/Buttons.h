// Buttons.h — the URL bar's owner-drawn buttons: push buttons with three faces (Back, Forward)
// and the animated logo, which turns while the program is busy.
// Exports PushButton_ and AnimButton_.
//
// A push button sends its command to the frame when it is released over itself, and shows the
// command's help text in the status bar while it is held. The logo sends its first image number
// (336), which the frame leaves to default processing.
#pragma once

#include <windows.h>

// Register "Vorlan_PUSHBTN" (loading the shared disabled face, deleted at exit) and
// "Vorlan_ANIMBTN". Return 0, or -1 (reported: 65286).
int PushButton_RegisterClass(HINSTANCE instance);
int AnimButton_RegisterClass(HINSTANCE instance);

// A push button at x, vertically centred in parent, 2b + 20 pixels square: faces command (up),
// pressed and disabled (0: the shared one). Shown. Null on failure (reported: 65285).
HWND PushButton_Create(HWND parent, int x, int command, int pressed, int disabled);

// The logo at x, vertically centred, 2b + 32 square, showing bitmaps first .. first + 15.
HWND AnimButton_Create(HWND parent, int x, int first);
// Starts stepping to the next image every 100 ms (timer 1), unless it already runs.
void AnimButton_Start(HWND logo);
// Stops the timer; the current image stays.
void AnimButton_Stop(HWND logo);
// The image shown, 0..15, and whether the timer runs; -1 for a window that is no logo.
int AnimButton_CurrentImage(HWND logo);
int AnimButton_Running(HWND logo);

// Which face a push button shows now: 0 up, 1 pressed, 2 disabled; -1 for no push button.
int PushButton_Face(HWND button);
