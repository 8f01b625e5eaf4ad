// DlgAbout.cpp — the About box.
//
// The box is sized from the picture: its client area is the picture's height and the picture's
// width plus a column for the buttons (the OK button's width and 6 pixels either side).

#include "DlgAbout.h"

#include "DlgSysInfo.h"
#include "ERR.h"
#include "HTBounded.h"
#include "Program.h"
#include "resource.h"

namespace {

// Runs a modal box whose layout follows a bitmap. DlgAbout_Run loads the bitmap, measures it into
// a Picture on its own stack and passes the address to AboutProc, which keeps it in the dialog's
// user slot for painting. The Picture and its bitmap must outlive the dialog, which holds because
// DialogBoxParamA returns only after the box has closed.
struct Picture {
    HBITMAP bitmap;
    int width, height;
};

// Places the buttons beside the picture and sizes and centres the box around them.
void Arrange(HWND dialog, const Picture &picture) {
    HWND ok = GetDlgItem(dialog, IDOK), support = GetDlgItem(dialog, IDC_ABOUT_SUPPORT);
    RECT button{};
    GetWindowRect(ok, &button);
    const int buttonWidth = button.right - button.left, buttonHeight = button.bottom - button.top;
    // This is the client area wanted; AdjustWindowRectEx then adds the caption and borders. A
    // picture 300 wide and a button 75 wide give 300 + 75 + 12 = 387, with the button at 306 and 6
    // pixels left on its right.
    RECT frame = {0, 0, picture.width + buttonWidth + 12, picture.height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                 w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(ok, nullptr, picture.width + 6, 6, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    if (support)
        SetWindowPos(support, nullptr, picture.width + 6, buttonHeight + 12, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Paint(HWND dialog, const Picture &picture) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT client;
    GetClientRect(dialog, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    if (picture.bitmap) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture.bitmap);
        BitBlt(dc, 0, 0, picture.width, picture.height, memory, 0, 0, SRCCOPY);
        // The picture must be out of the memory context before DlgAbout_Run deletes it, as a
        // selected bitmap cannot be deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    EndPaint(dialog, &ps);
}

INT_PTR CALLBACK AboutProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
    // Null until WM_INITDIALOG has filled the slot, and messages do arrive before that.
    const Picture *picture = reinterpret_cast<const Picture *>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        char title[64];
        HTBoundedFormat(title, sizeof title, "About %s %s", APP_VENDOR, APP_NAME);
        SetWindowTextA(dialog, title);
        // Reads lp because picture was fetched before the slot was set and is still null here.
        Arrange(dialog, *reinterpret_cast<const Picture *>(lp));
        return TRUE;
    }
    case WM_ERASEBKGND:
        // TRUE from a dialog procedure only means the message was handled; the message's own
        // result is taken from DWLP_MSGRESULT.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);  // painting fills the whole client area
        return TRUE;
    case WM_PAINT:
        if (!picture) break;
        Paint(dialog, *picture);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_ABOUT_SUPPORT:
            DlgSysInfo_Run(dialog);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

int DlgAbout_Run(HWND owner) {
    Picture picture{LoadBitmapA(App_Instance(), MAKEINTRESOURCEA(IDB_SPLASH)), 0, 0};
    BITMAP bm{};
    // If the bitmap cannot be loaded or measured, both sizes stay 0.
    if (picture.bitmap && GetObjectA(picture.bitmap, sizeof bm, &bm)) {
        picture.width = bm.bmWidth;
        picture.height = bm.bmHeight;
    }
    INT_PTR result = DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutProc,
                                     reinterpret_cast<LPARAM>(&picture));
    if (picture.bitmap) DeleteObject(picture.bitmap);
    if (result == -1) {
        ERR_Internal(GetLastError(), 65289, "About ___VENDOR___ ___APP___");
        return 0;
    }
    return result == IDOK ? IDOK : 0;
}
