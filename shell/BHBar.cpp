// BHBar.cpp — the status bar: status text and progress gauge, drawn at once when they change.
//
// Progress arrives many times a second during a load, so the gauge is drawn incrementally
// into the bar's own device context (CS_OWNDC keeps its font selected): a growing bar only
// adds to the right, and only a shrinking one repaints the rest.
#include "BHBar.h"

#include "ERR.h"
#include "HTBounded.h"
#include "Program.h"
#include "WindowClass.h"

namespace {

const char kClassSuffix[] = "_BHBar";
const int kStatusBarId = 32625;

HFONT g_font = nullptr;
int g_textHeight = 0;
HBRUSH g_faceBrush = nullptr;
HWND g_bar = nullptr;
// Holds the text whether or not the window exists; painting, WM_GETTEXT and BHBar_Text all read
// this copy.
char g_text[BHBAR_TEXT_MAX + 1] = "";
int g_gauge = 0;
// Client coordinates computed by Layout, and all zero until the bar has been created.
RECT g_textOuter, g_textInner, g_gaugeOuter, g_gaugeInner;

void DeleteFont() {
    if (g_font) DeleteObject(g_font);
    g_font = nullptr;
}

void DeleteFaceBrush() {
    if (g_faceBrush) DeleteObject(g_faceBrush);
    g_faceBrush = nullptr;
}

// Empty or inverted rectangles are skipped, so callers need not test for a gauge at 0 or 100
// percent. The brushes from GetSysColorBrush belong to the system and must not be deleted.
void Fill(HDC dc, int l, int t, int r, int b, int sysColor) {
    RECT rc = {l, t, r, b};
    if (r > l && b > t) FillRect(dc, &rc, GetSysColorBrush(sysColor));
}

// Places the gauge from the right edge and gives the text box what remains. With a border unit of
// 1, a text height of 13 and a client width of 640, the height is 22, the inner gauge runs from
// 535 to 635 and the inner text box from 5 to 529. Both inner boxes are then 13 high, exactly the
// text height.
void Layout(HWND bar) {
    RECT client;
    GetClientRect(bar, &client);
    const int b = App_BorderUnit();
    const int height = BHBar_Height();
    const int gaugeWidth = App_SmallScreen() ? 50 : 100;
    g_gaugeOuter = {client.right - 4 * b - gaugeWidth - 2 * b, 4 * b, client.right - 4 * b, height - 3 * b};
    g_gaugeInner = {g_gaugeOuter.left + b, g_gaugeOuter.top + b, g_gaugeOuter.right - b, g_gaugeOuter.bottom - b};
    g_textOuter = {4 * b, 4 * b, g_gaugeOuter.left - 4 * b, height - 3 * b};
    g_textInner = {g_textOuter.left + b, g_textOuter.top + b, g_textOuter.right - b, g_textOuter.bottom - b};
    // Too narrow for the text box: keep a box of 40 units ending where it must end.
    if (g_textInner.right <= 5 * b) g_textInner.left = g_textInner.right - 40 * b;
}

void DrawStatus(HDC dc) {
    const int b = App_BorderUnit();
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    int y = g_textInner.top + (g_textInner.bottom - g_textInner.top - g_textHeight) / 2;
    // ETO_OPAQUE fills the whole box with the face colour in the same call, so a shorter text
    // wipes out a longer one without a separate erase. ETO_CLIPPED keeps a long text inside the
    // box.
    ExtTextOutA(dc, g_textInner.left + 2 * b, y, ETO_CLIPPED | ETO_OPAQUE, &g_textInner, g_text,
                static_cast<UINT>(lstrlenA(g_text)), nullptr);
}

// Shadow on the top and left, highlight on the right and bottom. The highlights start one unit in,
// so the top-right and bottom-left corners stay shadow.
void Sunken(HDC dc, const RECT &r) {
    const int b = App_BorderUnit();
    Fill(dc, r.left, r.top, r.right, r.top + b, COLOR_BTNSHADOW);
    Fill(dc, r.left, r.top, r.left + b, r.bottom, COLOR_BTNSHADOW);
    Fill(dc, r.right - b, r.top + b, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
    Fill(dc, r.left + b, r.bottom - b, r.right, r.bottom, COLOR_BTNHIGHLIGHT);
}

int GaugeEdge(int percent) {
    // Multiplying before dividing keeps the fraction until the end: 37 percent of a 50-pixel gauge
    // is 1850 / 100 = 18 pixels.
    return g_gaugeInner.left + percent * (g_gaugeInner.right - g_gaugeInner.left) / 100;
}

// Fills from the left edge to the new value, and clears to the right end only when the value fell.
// Going from 60 to 40 clears everything right of 40; going from 40 to 60 clears nothing.
void DrawGauge(HDC dc, int percent, int previous) {
    Fill(dc, g_gaugeInner.left, g_gaugeInner.top, GaugeEdge(percent), g_gaugeInner.bottom, COLOR_WINDOWTEXT);
    if (percent < previous)
        Fill(dc, GaugeEdge(percent), g_gaugeInner.top, g_gaugeInner.right, g_gaugeInner.bottom, COLOR_BTNFACE);
}

void Paint(HWND bar) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(bar, &ps);
    RECT client;
    GetClientRect(bar, &client);
    const int b = App_BorderUnit();
    Fill(dc, 0, 0, client.right, b, COLOR_WINDOWTEXT);
    Fill(dc, 0, b, client.right, 2 * b, COLOR_BTNHIGHLIGHT);
    Fill(dc, 0, client.bottom - b, client.right, client.bottom, COLOR_BTNSHADOW);
    DrawStatus(dc);
    Sunken(dc, g_textOuter);
    Sunken(dc, g_gaugeOuter);
    // Passing 100 as the previous value makes any smaller gauge also paint its empty part, as a
    // repaint cannot rely on what was on screen.
    DrawGauge(dc, g_gauge, 100);
    EndPaint(bar, &ps);
}

LRESULT CALLBACK BarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        g_bar = hwnd;
        // The font must exist before the bar is created, because this is the only place that
        // selects it.
        if (g_font) SelectObject(GetDC(hwnd), g_font);  // an own DC: the font stays selected
        Layout(hwnd);
        return 0;
    case WM_SIZE:
        Layout(hwnd);
        // The gauge hangs on the right edge, so a new width moves it and the whole bar is redrawn.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_GETTEXTLENGTH:
        return lstrlenA(g_text);
    case WM_GETTEXT:
        // Here wp is the size of the caller's buffer and lp its address. The text comes from
        // g_text, not from the caption that Windows keeps for the window.
        return static_cast<LRESULT>(HTBoundedCopy(reinterpret_cast<char *>(lp), wp, g_text));
    case WM_DESTROY:
        // Cleared only if this is still the current bar. With g_bar null, the setters store values
        // without drawing.
        if (g_bar == hwnd) g_bar = nullptr;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int BHBar_CreateFont(void) {
    if (g_font) return 0;
    const int points = App_SmallScreen() ? 6 : 8;
    HDC screen = GetDC(nullptr);
    // A negative height asks for character height rather than cell height. At 96 dots per inch, 8
    // points give 8 * 96 / 72 = 10.67, rounded to 11, so the height is -11.
    int height = -MulDiv(points, GetDeviceCaps(screen, LOGPIXELSY), 72);
    g_font = CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    if (!g_font) {
        ReleaseDC(nullptr, screen);
        ERR_Internal(GetLastError(), 65287, "MS Sans Serif", points);
        return -1;
    }
    HGDIOBJ old = SelectObject(screen, g_font);
    TEXTMETRICA tm;
    GetTextMetricsA(screen, &tm);
    // BHBar_Height and Layout build on this value, so the font has to be created before the bar
    // is.
    g_textHeight = tm.tmHeight + tm.tmExternalLeading;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    // Reached once per font, as the early return above stops a second registration while the font
    // exists.
    App_AtExit(DeleteFont);
    return 0;
}

HFONT BHBar_Font(void) { return g_font; }
int BHBar_TextHeight(void) { return g_textHeight; }

int BHBar_RegisterClass(HINSTANCE instance) {
    WNDCLASSA wc{};
    // CS_OWNDC is required: the setters draw through GetDC without releasing it, and rely on the
    // font selected at creation still being there.
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = BarProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    return WindowClass_Register(&wc, kClassSuffix);
}

HWND BHBar_Create(HWND frame) {
    char name[64];
    WindowClass_Name(name, sizeof name, kClassSuffix);
    RECT client;
    GetClientRect(frame, &client);
    // WM_CREATE is handled inside this call, so g_bar and the boxes are already set when it
    // returns.
    HWND bar = CreateWindowA(name, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                             client.bottom - BHBar_Height(), client.right, BHBar_Height(), frame,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                             App_Instance(), nullptr);
    if (!bar) ERR_Internal(GetLastError(), 65285, name);
    return bar;
}

// Of the 9 border units, 5 lie above the inner text box and 4 below it; a change here must be
// matched in Layout.
int BHBar_Height(void) { return g_textHeight + 9 * App_BorderUnit(); }
HWND BHBar_Window(void) { return g_bar; }

static const char *(*g_resting)(void) = nullptr;

// Only stores the function. It is asked at the next BHBar_SetText with an empty text, so a new
// resting text does not appear by itself.
void BHBar_SetRestingText(const char *(*resting)(void)) { g_resting = resting; }

void BHBar_SetText(const char *text) {
    if ((!text || !*text) && g_resting) text = g_resting();
    // The resting function may return null, which also ends up as an empty text.
    HTBoundedCopy(g_text, sizeof g_text, text ? text : "");
    if (g_bar) DrawStatus(GetDC(g_bar));
}

const char *BHBar_Text(void) { return g_text; }

void BHBar_SetGauge(int percent) {
    // A negative value repaints the whole gauge as empty whatever was drawn before, while 0 clears
    // it only when the stored value was above 0.
    if (percent < 0) {
        g_gauge = 0;
        if (g_bar) DrawGauge(GetDC(g_bar), 0, 100);
        return;
    }
    if (percent > 100) percent = 100;
    int previous = g_gauge;
    g_gauge = percent;
    if (g_bar) DrawGauge(GetDC(g_bar), percent, previous);
}

int BHBar_GaugeValue(void) { return g_gauge; }

void BHBar_Boxes(RECT *textInner, RECT *gaugeInner) {
    if (textInner) *textInner = g_textInner;
    if (gaugeInner) *gaugeInner = g_gaugeInner;
}

int Shell_CreateFaceBrush(void) {
    if (g_faceBrush) return 0;
    g_faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (!g_faceBrush) return -1;
    App_AtExit(DeleteFaceBrush);
    return 0;
}

void Shell_RecreateFaceBrush(void) {
    // The new brush is made first, so when that fails the old one stays in use.
    HBRUSH fresh = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (!fresh) return;
    // The old handle dies here, so users should fetch the brush through Shell_FaceBrush each time
    // rather than keep it. Deletion at exit is registered only if there was no brush before, which
    // avoids registering it twice.
    if (g_faceBrush) DeleteObject(g_faceBrush);
    else App_AtExit(DeleteFaceBrush);
    g_faceBrush = fresh;
}

HBRUSH Shell_FaceBrush(void) { return g_faceBrush; }
