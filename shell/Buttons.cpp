// Buttons.cpp — push buttons and the animated logo.
//
// Each window owns a record, handed over at creation and freed on WM_DESTROY. Only one button
// can hold the mouse capture at a time, so the tracking state is one pair of flags per class.
#include "Buttons.h"

#include <cstdint>
#include <new>

#include "BHBar.h"
#include "ERR.h"
#include "HTBounded.h"
#include "Program.h"
#include "ShellWindows.h"
#include "WindowClass.h"

namespace {

// Two window classes follow one pattern here: a create function allocates a record, CreateChild
// passes it as the creation parameter, and WM_CREATE stores it in the window's extra bytes, where
// later messages and the exported functions find it. From then on the window owns the record. A
// class has to be registered before its first button is created. Mouse messages set the flags in
// g_push and g_anim, painting picks a bitmap from the record, and a release inside the button
// sends a command to the frame window.
const int kFace = 20;
const int kLogo = 32;
const UINT_PTR kLogoTimer = 1;

// The record owns up and pressed; disabled may be g_sharedDisabled instead of a bitmap of its own,
// so code that frees it has to compare first.
struct PushButton {
    HWND window;
    int32_t enabled;
    int32_t command;
    HBITMAP up;
    HBITMAP pressed;
    HBITMAP disabled;
};

// The index current stays within 0..15 and picks from images, which are null until the first paint
// sets loaded. A timer of 0 means stopped; otherwise it holds the id that KillTimer needs.
struct AnimButton {
    HWND window;
    int32_t enabled;
    int32_t first;
    int32_t current;
    HBITMAP images[16];
    int32_t timer;
    int32_t loaded;
};

HBITMAP g_sharedDisabled = nullptr;

// Tracking states: which button holds the capture, and whether the mouse is over it.
struct Tracking {
    int tracking = 0;
    int inside = 0;
    HWND window = nullptr;  // the button holding the capture
};
Tracking g_push, g_anim;

HBITMAP Load(int number) {
    return LoadBitmapA(App_Instance(), MAKEINTRESOURCEA(number));
}

// Must run once the push buttons are gone, because WM_DESTROY recognises the shared bitmap by
// comparing with g_sharedDisabled, which is null after this.
void DeleteSharedDisabled() {
    if (g_sharedDisabled) DeleteObject(g_sharedDisabled);
    g_sharedDisabled = nullptr;
}

// Copies bitmap (size x size) to (b, b) of dc; reports a failed copy.
void Blit(HDC dc, HBITMAP bitmap, int size) {
    const int b = App_BorderUnit();
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = memory ? SelectObject(memory, bitmap) : nullptr;
    BOOL ok = memory && bitmap && BitBlt(dc, b, b, size, size, memory, 0, 0, SRCCOPY);
    if (memory) {
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (!ok) ERR_Internal(GetLastError(), 65297);
}

void Redraw(HWND hwnd) {
    // FALSE skips erasing, since painting draws over the old face; UpdateWindow then paints at
    // once instead of waiting for the message queue to empty.
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
}

void ShowHelp(int command) {
    char text[BHBAR_TEXT_MAX + 1] = "";
    LoadStringA(App_Instance(), static_cast<UINT>(command), text, sizeof text);
    BHBar_SetText(text);
}

bool Inside(LPARAM lp, int size) {
    // While the mouse is captured the coordinates can be negative, so each half is read as a
    // signed 16-bit number: 65533 becomes -3 and counts as outside. Both limits are excluded, so
    // size 20 accepts 1 to 19.
    int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    return 0 < x && x < size && 0 < y && y < size;
}

void SendCommand(int command) {
    if (HWND frame = Shell_FrameWindow()) SendMessageA(frame, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// Creates a child of parent at x, vertically centred, holding record.
HWND CreateChild(const char *suffix, HWND parent, int x, int size, void *record) {
    char name[64];
    WindowClass_Name(name, sizeof name, suffix);
    RECT rc;
    GetClientRect(parent, &rc);
    // An odd gap is rounded up: a parent 33 high and a button 24 high give (33 - 24 + 1) / 2 = 5.
    // The last argument is what Attach reads back during WM_CREATE.
    HWND hwnd = CreateWindowA(name, "", WS_CHILD, x, (rc.bottom - size + 1) / 2, size, size, parent,
                              nullptr, App_Instance(), record);
    if (!hwnd) {
        ERR_Internal(GetLastError(), 65285, name);
        return nullptr;
    }
    ShowWindow(hwnd, SW_SHOW);
    return hwnd;
}

int Register(HINSTANCE instance, const char *suffix, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    // Room for the record pointer at offset 0. Windows zeroes these bytes, so RecordOf gives null
    // until Attach has run.
    wc.cbWndExtra = sizeof(void *);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    return WindowClass_Register(&wc, suffix);
}

template <typename T>
T *RecordOf(HWND hwnd) {
    return reinterpret_cast<T *>(GetWindowLongPtrA(hwnd, 0));
}

template <typename T>
T *Attach(HWND hwnd, LPARAM lp) {
    T *record = static_cast<T *>(reinterpret_cast<CREATESTRUCTA *>(lp)->lpCreateParams);
    SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(record));
    // WM_CREATE arrives before CreateWindowA returns, so the handle is stored here rather than by
    // the creating function.
    record->window = hwnd;
    record->enabled = IsWindowEnabled(hwnd) ? 1 : 0;
    return record;
}

// The result indexes the faces array in PushProc, so both must keep the same order. Disabled wins
// over pressed, and pressed needs this window to hold the capture with the mouse over it.
int Face(const PushButton *button) {
    if (!button->enabled) return 2;
    return g_push.tracking && g_push.inside && g_push.window == button->window ? 1 : 0;
}

LRESULT CALLBACK PushProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    PushButton *button = RecordOf<PushButton>(hwnd);
    switch (msg) {
    case WM_CREATE:
        Attach<PushButton>(hwnd, lp);
        return 0;
    case WM_ENABLE:
        if (!button) break;
        button->enabled = wp ? 1 : 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The class has no background brush, so the whole client area is filled here; the margin
        // of one border unit around the face keeps this colour.
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWTEXT));
        if (button) {
            HBITMAP faces[] = {button->up, button->pressed, button->disabled};
            Blit(dc, faces[Face(button)], kFace);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (!button) break;
        // With the capture, moves and the release reach this window even when the mouse has left
        // it.
        SetCapture(hwnd);
        g_push.tracking = 1;
        g_push.window = hwnd;
        g_push.inside = Inside(lp, kFace);
        Redraw(hwnd);
        ShowHelp(button->command);
        return 0;
    case WM_MOUSEMOVE:
        if (button && g_push.tracking && (wp & MK_LBUTTON)) {
            int inside = Inside(lp, kFace);
            // Repaints only when the mouse crosses the edge, not on each move within the button.
            if (inside != g_push.inside) {
                g_push.inside = inside;
                Redraw(hwnd);
                ShowHelp(button->command);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (button && g_push.tracking) {
            bool wasPressed = g_push.inside;
            // Cleared before the redraw, because Face reads this flag and would still choose the
            // pressed bitmap.
            g_push.tracking = 0;
            ReleaseCapture();
            if (wasPressed) Redraw(hwnd);
            BHBar_SetText("");
            // The release point itself decides, not the flag from the last move. The command goes
            // last: SendMessageA runs the frame's handler before it returns, and nothing here
            // touches the record afterwards.
            if (Inside(lp, kFace)) SendCommand(button->command);
        }
        return 0;
    // Windows sends this when the capture must be given up, for example as a dialog opens. The
    // press ends as on a release, but without a command.
    case WM_CANCELMODE:
        if (button && g_push.tracking) {
            bool wasPressed = g_push.inside;
            g_push.tracking = 0;
            ReleaseCapture();
            if (wasPressed) Redraw(hwnd);
            BHBar_SetText("");
        }
        return 0;
    case WM_DESTROY:
        if (button) {
            if (button->up) DeleteObject(button->up);
            if (button->pressed) DeleteObject(button->pressed);
            if (button->disabled && button->disabled != g_sharedDisabled) DeleteObject(button->disabled);
            // Messages such as WM_NCDESTROY still follow; with the slot at zero they find no
            // record instead of freed memory.
            SetWindowLongPtrA(hwnd, 0, 0);
            delete button;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

void LoadImages(AnimButton *logo) {
    // The global palette is never in use yet, so every frame is an ordinary bitmap.
    for (int i = 0; i < 16; ++i) logo->images[i] = Load(logo->first + i);
    // Set even if some images failed to load, so loading is tried once; Blit reports a missing
    // frame when its turn comes.
    logo->loaded = 1;
}

LRESULT CALLBACK AnimProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    AnimButton *logo = RecordOf<AnimButton>(hwnd);
    switch (msg) {
    case WM_CREATE:
        Attach<AnimButton>(hwnd, lp)->loaded = 0;
        return 0;
    case WM_ENABLE:
        if (!logo) break;
        logo->enabled = wp ? 1 : 0;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (logo) {
            if (!logo->loaded) LoadImages(logo);
            Blit(dc, logo->images[logo->current], kLogo);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (logo && wp == kLogoTimer) {
            // After image 15 comes (15 + 1) % 16 = 0, the first again.
            logo->current = (logo->current + 1) % 16;
            Redraw(hwnd);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (!logo) break;
        SetCapture(hwnd);
        g_anim.tracking = 1;
        g_anim.inside = Inside(lp, kLogo);
        return 0;
    case WM_MOUSEMOVE:
        if (logo && g_anim.tracking && (wp & MK_LBUTTON)) g_anim.inside = Inside(lp, kLogo);
        return 0;
    case WM_LBUTTONUP:
        if (logo && g_anim.tracking) {
            g_anim.tracking = 0;
            ReleaseCapture();
            BHBar_SetText("");
            if (Inside(lp, kLogo)) SendCommand(logo->first);
        }
        return 0;
    case WM_CANCELMODE:
        if (logo && g_anim.tracking) {
            g_anim.tracking = 0;
            ReleaseCapture();
            BHBar_SetText("");
        }
        return 0;
    case WM_DESTROY:
        if (logo) {
            // Has to come before the slot is cleared, because AnimButton_Stop finds the record and
            // its timer id through the window.
            AnimButton_Stop(hwnd);
            for (HBITMAP image : logo->images)
                if (image) DeleteObject(image);
            SetWindowLongPtrA(hwnd, 0, 0);
            delete logo;
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

int PushButton_RegisterClass(HINSTANCE instance) {
    if (Register(instance, "_PUSHBTN", PushProc) != 0) return -1;
    // Must be done before a button asks for the shared face, since PushButton_Create copies the
    // handle. The test keeps a repeated registration from loading the bitmap twice.
    if (!g_sharedDisabled) {
        g_sharedDisabled = LoadBitmapA(instance, MAKEINTRESOURCEA(32644));
        App_AtExit(DeleteSharedDisabled);
    }
    return 0;
}

int AnimButton_RegisterClass(HINSTANCE instance) { return Register(instance, "_ANIMBTN", AnimProc); }

HWND PushButton_Create(HWND parent, int x, int command, int pressed, int disabled) {
    PushButton *button = new (std::nothrow) PushButton{};
    if (!button) {
        ERR_OutOfMemory("PushButton", "Create");
        return nullptr;
    }
    button->command = command;
    // One number serves as the command, its help string and the bitmap of the up face.
    button->up = Load(command);
    button->pressed = Load(pressed);
    button->disabled = disabled ? Load(disabled) : g_sharedDisabled;
    HWND hwnd = CreateChild("_PUSHBTN", parent, x, 2 * App_BorderUnit() + kFace, button);
    if (!hwnd) {
        // No window took over the record, so its bitmaps are freed here, with the same test for
        // the shared one as in WM_DESTROY.
        if (button->up) DeleteObject(button->up);
        if (button->pressed) DeleteObject(button->pressed);
        if (button->disabled && button->disabled != g_sharedDisabled) DeleteObject(button->disabled);
        delete button;
    }
    return hwnd;
}

HWND AnimButton_Create(HWND parent, int x, int first) {
    AnimButton *logo = new (std::nothrow) AnimButton{};
    if (!logo) {
        ERR_OutOfMemory("AnimButton", "Create");
        return nullptr;
    }
    logo->first = first;
    HWND hwnd = CreateChild("_ANIMBTN", parent, x, 2 * App_BorderUnit() + kLogo, logo);
    // The images are loaded while painting, so without a window there is only the record to free.
    if (!hwnd) delete logo;
    return hwnd;
}

void AnimButton_Start(HWND hwnd) {
    AnimButton *logo = hwnd ? RecordOf<AnimButton>(hwnd) : nullptr;
    // A failed SetTimer leaves timer at 0, so the next call tries again.
    if (logo && !logo->timer)
        logo->timer = SetTimer(hwnd, kLogoTimer, 100, nullptr) ? static_cast<int32_t>(kLogoTimer) : 0;
}

void AnimButton_Stop(HWND hwnd) {
    AnimButton *logo = hwnd ? RecordOf<AnimButton>(hwnd) : nullptr;
    if (logo && logo->timer) {
        KillTimer(hwnd, static_cast<UINT_PTR>(logo->timer));
        logo->timer = 0;
    }
}

int AnimButton_CurrentImage(HWND hwnd) {
    AnimButton *logo = hwnd ? RecordOf<AnimButton>(hwnd) : nullptr;
    return logo ? logo->current : -1;
}

int AnimButton_Running(HWND hwnd) {
    AnimButton *logo = hwnd ? RecordOf<AnimButton>(hwnd) : nullptr;
    return logo ? (logo->timer != 0) : -1;
}

int PushButton_Face(HWND hwnd) {
    PushButton *button = hwnd ? RecordOf<PushButton>(hwnd) : nullptr;
    return button ? Face(button) : -1;
}
