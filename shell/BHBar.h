// BHBar.h — the status bar across the bottom of the frame: one line of status text and the
// progress gauge; and the brush of the button-face colour that the bars and panels share.
// Exports BHBar_ and the Shell_ face brush.
//
// The status text is also the status bar's window text (WM_GETTEXT), so a test driver in
// another process can read it.
#pragma once

#include <windows.h>

enum { BHBAR_TEXT_MAX = 255 };

// Creates the status-bar font ("MS Sans Serif", bold, 8 points, 6 on a small screen) and
// registers its deletion at exit. Returns 0, or -1 (reported: 65287).
int BHBar_CreateFont(void);
HFONT BHBar_Font(void);
// Font height plus external leading of the status-bar font.
int BHBar_TextHeight(void);

// Registers the class "Vorlan_BHBar". Returns 0, or -1 (reported: 65286).
int BHBar_RegisterClass(HINSTANCE instance);
// Creates the status bar as child 32625 of the frame. Null on failure (reported: 65285).
HWND BHBar_Create(HWND frame);
// The status bar's height: text height + 9 border units.
int BHBar_Height(void);
HWND BHBar_Window(void);

// Copies at most 255 characters of text (null counts as "") and draws it at once. An empty
// text shows the resting text instead, when there is one.
void BHBar_SetText(const char *text);
// What the bar shows when it has nothing else to say (the active page's security), or null.
void BHBar_SetRestingText(const char *(*resting)(void));
// The status text as last set.
const char *BHBar_Text(void);
// Draws the gauge at percent (clamped to 100); a negative value empties it.
void BHBar_SetGauge(int percent);
// The gauge value last drawn, 0..100.
int BHBar_GaugeValue(void);
// Where the bar draws (client coordinates), for tests: the inner text and gauge boxes.
void BHBar_Boxes(RECT *textInner, RECT *gaugeInner);

// The shared brush of the system button-face colour: created at start-up, recreated when the
// system colours change, deleted at exit. Create returns 0, or -1.
int Shell_CreateFaceBrush(void);
void Shell_RecreateFaceBrush(void);
HBRUSH Shell_FaceBrush(void);
