// DlgSysInfo.cpp — the system information dialog and its configuration save file.
//
// The save file is written with CR LF line ends in binary: the multi-line values already hold
// CR LF, which a text-mode write would turn into CR CR LF.

#include "DlgSysInfo.h"

#include <algorithm>
#include <string>

#include "DlgFields.h"
#include "ERR.h"
#include "FileSave.h"
#include "HTBounded.h"
#include "HTDocument.h"
#include "HTSecure.h"
#include "Net.h"
#include "Plan.h"
#include "Prefs.h"
#include "Program.h"
#include "SaveDialog.h"
#include "Toolbar.h"
#include "resource.h"

namespace {

// Shows facts about the program, system, display, printer and network, and can save them as text.
// Fill builds each value with its own function and puts it into a control; Save reads labels and
// values back from the controls, so the file follows the dialog rather than querying the system
// again. The dialog keeps no state besides its controls. The printer callback has to be set before
// the dialog runs, or the printer value says that none is set up.
const char kVersion[] = "1.0.0.0";
const char kShortVersion[] = "1.0";
const char kBuildDate[] = "Jul 15 1994";
const char kLongVersion[] = "Version 1.0";

enum { kLabelSize = 64, kValueSize = 512, kIniValueSize = 32, kTextSize = 1024 };

// Null until DlgSysInfo_SetPrinterSetup is called; PrinterSupportText treats that like a missing
// printer.
DlgSysInfo_PrinterSetup g_printerSetup = nullptr;

// The label and value controls, in the order of the save file.
const int kPairs[][2] = {
    {IDC_SYSINFO_VERSION_LABEL, IDC_SYSINFO_VERSION}, {IDC_SYSINFO_OS_LABEL, IDC_SYSINFO_OS},
    {IDC_SYSINFO_VIDEO_MODE_LABEL, IDC_SYSINFO_VIDEO_MODE}, {IDC_SYSINFO_VIDEO_LABEL, IDC_SYSINFO_VIDEO},
    {IDC_SYSINFO_PRINTER_LABEL, IDC_SYSINFO_PRINTER}, {IDC_SYSINFO_NETWORK_LABEL, IDC_SYSINFO_NETWORK},
};

// A value of a system settings file, at most 31 characters, "unknown" when absent.
void SystemIniValue(const char *folder, const char *file, const char *section, const char *key, char *buf,
                    size_t size) {
    char path[MAX_PATH + 32];
    // The full path matters: given a bare file name, GetPrivateProfileStringA would look in the
    // Windows directory.
    HTBoundedFormat(path, sizeof path, "%s\\%s", folder, file);
    char value[kIniValueSize] = "";
    GetPrivateProfileStringA(section, key, "unknown", value, sizeof value, path);
    value[sizeof value - 1] = '\0';
    HTBoundedCopy(buf, size, value);
}

void OperatingSystemText(char *buf, size_t size) {
    DWORD version = GetVersion();
    // The low word holds the major version in its low byte and the minor in its high byte: 0x3303
    // gives 3 and 51, shown as "Windows NT 3.51" when not under Win32s.
    const int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
    std::string text = "Windows ";
    if (!App_Win32s()) text += "NT ";
    char number[32];
    HTBoundedFormat(number, sizeof number, "%d.%d", major, minor);
    text += number;
    if (App_Win32s() && major == 3) {
        char folder[MAX_PATH] = "", found[kIniValueSize];
        GetSystemDirectoryA(folder, sizeof folder);
        SystemIniValue(folder, "WIN32S.INI", "Win32s", "Version", found, sizeof found);
        text += " (Win32s version " + std::string(found) + ")";
    }
    HTBoundedCopy(buf, size, text.c_str());
}

void VideoModeText(char *buf, size_t size) {
    HDC dc = GetDC(nullptr);
    // A display may spread its colour depth over several planes of one bit each, so the larger
    // figure is taken: 4 planes of 1 bit give 4, hence 16 colors. Below 63 the shift stays within
    // a signed 64-bit number.
    const int bits = std::max(GetDeviceCaps(dc, BITSPIXEL), GetDeviceCaps(dc, PLANES));
    // The count of colours of a 32-bit display does not fit the int the text once took.
    const long long colors = bits >= 0 && bits < 63 ? 1LL << bits : 0;
    HTBoundedFormat(buf, size, "%d x %d at %d bits (%lld colors)", GetDeviceCaps(dc, HORZRES),
                    GetDeviceCaps(dc, VERTRES), bits, colors);
    ReleaseDC(nullptr, dc);
}

// The raster capabilities present, each as a word with a space before it.
std::string CapabilityWords(int caps) {
    // The words come out in the order of this table. The leading spaces let the result follow
    // "[cap ...]" directly, and with no bit set nothing is added.
    const struct { int bit; const char *word; } kWords[] = {
        {RC_BITBLT, " BITBLT"},   {RC_DI_BITMAP, " DI_BITMAP"},   {RC_PALETTE, " PALETTE"},
        {RC_STRETCHBLT, " STRETCHBLT"}, {RC_STRETCHDIB, " STRETCHDIB"}, {RC_BITMAP64, " BITMAP64"},
    };
    std::string words;
    for (const auto &w : kWords)
        if (caps & w.bit) words += w.word;
    return words;
}

// The format must hold exactly one conversion for an unsigned int; a value of 10 with "[cap
// 0x%08x]" gives "[cap 0x0000000a]".
std::string Hex(const char *format, int value) {
    char text[48];
    HTBoundedFormat(text, sizeof text, format, static_cast<unsigned>(value));
    return text;
}

void VideoSupportText(char *buf, size_t size) {
    std::string text;
    // Under Win32s the text starts with a line for the display driver named in SYSTEM.INI;
    // elsewhere it starts with the device figures.
    if (App_Win32s()) {
        char folder[MAX_PATH] = "", driver[kIniValueSize];
        GetWindowsDirectoryA(folder, sizeof folder);
        SystemIniValue(folder, "SYSTEM.INI", "boot.description", "display.drv", driver, sizeof driver);
        text += std::string(driver) + "\r\n";
    }
    HDC dc = GetDC(nullptr);
    const int caps = GetDeviceCaps(dc, RASTERCAPS);
    text += Hex("[ver 0x%08x]", GetDeviceCaps(dc, DRIVERVERSION)) + Hex("[text 0x%08x]", GetDeviceCaps(dc, TEXTCAPS)) +
            Hex("[line 0x%08x]", GetDeviceCaps(dc, LINECAPS)) + "\r\n" + Hex("[cap 0x%08x]", caps) +
            CapabilityWords(caps);
    ReleaseDC(nullptr, dc);
    HTBoundedCopy(buf, size, text.c_str());
}

void PrinterSupportText(char *buf, size_t size) {
    const char *driver = nullptr, *device = nullptr, *output = nullptr;
    const void *mode = nullptr;
    // The order matters: the callback is tested, then called, and only then are its results looked
    // at. The pointers start as null, so one it leaves unset counts as missing. The output name
    // alone may be absent and is shown as an empty field.
    if (!g_printerSetup || !g_printerSetup(&driver, &device, &output, &mode) || !driver || !device || !mode) {
        HTBoundedFormat(buf, size, "[No Printer Currently Setup in %s]", APP_NAME);
        return;
    }
    char names[kTextSize];
    HTBoundedFormat(names, sizeof names, "[%s,%s,%s]\r\n", driver, device, output ? output : "");
    std::string text = names;
    // If no device context can be made, the text ends after the line of names. This context was
    // created, not borrowed like the screen's, so it takes DeleteDC rather than ReleaseDC.
    if (HDC dc = CreateDCA(driver, device, output, static_cast<const DEVMODEA *>(mode))) {
        const int caps = GetDeviceCaps(dc, RASTERCAPS);
        char tech[32];
        HTBoundedFormat(tech, sizeof tech, "[tech %d]", GetDeviceCaps(dc, TECHNOLOGY));
        text += Hex("[ver 0x%08x]", GetDeviceCaps(dc, DRIVERVERSION)) + tech +
                Hex("[text 0x%08x]", GetDeviceCaps(dc, TEXTCAPS)) + "\r\n" + Hex("[cap 0x%08x]", caps) +
                CapabilityWords(caps);
        DeleteDC(dc);
    }
    HTBoundedCopy(buf, size, text.c_str());
}

void Fill(HWND dialog) {
    // One buffer serves for all the values, which works because SetDlgItemTextA copies the text
    // into the control before the next value overwrites it.
    char text[kTextSize];
    HTBoundedFormat(text, sizeof text, "%s Version:", APP_NAME);
    SetDlgItemTextA(dialog, IDC_SYSINFO_VERSION_LABEL, text);
    DlgSysInfo_VersionText(text, sizeof text);
    SetDlgItemTextA(dialog, IDC_SYSINFO_VERSION, text);
    OperatingSystemText(text, sizeof text);
    SetDlgItemTextA(dialog, IDC_SYSINFO_OS, text);
    VideoModeText(text, sizeof text);
    SetDlgItemTextA(dialog, IDC_SYSINFO_VIDEO_MODE, text);
    VideoSupportText(text, sizeof text);
    SetDlgItemTextA(dialog, IDC_SYSINFO_VIDEO, text);
    PrinterSupportText(text, sizeof text);
    SetDlgItemTextA(dialog, IDC_SYSINFO_PRINTER, text);
    DlgSysInfo_NetworkText(text, sizeof text);
    SetDlgItemTextA(dialog, IDC_SYSINFO_NETWORK, text);
}

// The configuration save file: a heading, then each label and its value as the dialog shows them.
std::string SaveFileText(HWND dialog) {
    std::string text = std::string(APP_VENDOR) + " " + APP_NAME + "\r\n";
    text += std::string(kLongVersion) + " \r\n\r\n";
    text += "Technical Support Configuration Information\r\n";
    text += std::string(79, '=') + "\r\n\r\n";
    for (const auto &pair : kPairs) {
        char label[kLabelSize], value[kValueSize];
        // A missing control gives an empty string here, so its place in the file stays but holds
        // no text.
        DlgFields_Get(dialog, pair[0], label, sizeof label);
        DlgFields_Get(dialog, pair[1], value, sizeof value);
        text += std::string(label) + "\r\n" + value + "\r\n\r\n";
    }
    return text;
}

void Save(HWND dialog) {
    char path[SAVE_PATH_SIZE] = "";
    // A negative result means there is no file to write, so the dialog simply stays open.
    if (ChooseSaveFile(dialog, path, SAVE_FILTER_TEXT_FILE, "Save") < 0) return;
    std::string text = SaveFileText(dialog);
    if (PL_SaveFile(path, text.data(), text.size()) != 0) ERR_Warning("Unable to create configuration save file.", dialog);
}

INT_PTR CALLBACK SysInfoProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        Fill(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
            // Both buttons just close the dialog; DlgSysInfo_Run does not tell them apart.
            EndDialog(dialog, LOWORD(wp));
            return TRUE;
        case IDC_SYSINFO_SAVE:
            Save(dialog);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Can be called again to replace the callback; the value is read each time the dialog is filled.
void DlgSysInfo_SetPrinterSetup(DlgSysInfo_PrinterSetup setup) { g_printerSetup = setup; }

void DlgSysInfo_VersionText(char *buf, size_t size) {
    HTBoundedFormat(buf, size, "%s (%s) (%s)", kVersion, kShortVersion, kBuildDate);
}

void DlgSysInfo_NetworkText(char *buf, size_t size) {
    if (NET_IsAvailable()) {
        NET_WSAData data{};
        NET_GetStartupData(&data);
        // The copies have the size of the library's fields, and the source size passed below keeps
        // the reading inside a field that has no terminator.
        char description[sizeof data.szDescription], status[sizeof data.szSystemStatus];
        // The library fills these; nothing promises it terminated them.
        HTBoundedCopyN(description, sizeof description, data.szDescription, sizeof data.szDescription);
        HTBoundedCopyN(status, sizeof status, data.szSystemStatus, sizeof data.szSystemStatus);
        // In wVersion the major number is the low byte: 0x0101 is shown as 1.1.
        HTBoundedFormat(buf, size, "[ver %d.%d][desc %s][status %s][iMaxSockets %d][iMaxUdpDg %d]",
                        LOBYTE(data.wVersion), HIBYTE(data.wVersion), description, status, int(data.iMaxSockets),
                        int(data.iMaxUdpDg));
        // How the active page came, and the last secure connection made.
        Plan *plan = Panel_ActiveDocument();
        // With no active page, or a page without a document, the connection counts as not secure.
        int secure = plan && plan->document ? plan->document->secure : HT_SECURE_NONE;
        // Values other than the two named here also fall to "not secure", so a new state needs its
        // own branch.
        HTBoundedCat(buf, size, secure == HT_SECURE_CHECKED     ? "[page: checked secure connection]"
                                : secure == HT_SECURE_CONSENTED ? "[page: secure connection, certificate not trusted]"
                                                                : "[page: not secure]");
        // Added in three steps, each bounded by size, so a long name is cut rather than written
        // past buf. When there is no name, the whole bracket is left out.
        if (const char *last = HTSecure_lastConnection(); *last) {
            HTBoundedCat(buf, size, "[secure ");
            HTBoundedCat(buf, size, last);
            HTBoundedCat(buf, size, "]");
        }
    } else {
        // The two texts separate a network that could not be used from one switched off in gApp.
        HTBoundedCopy(buf, size, gApp.network ? "No appropriate network support is available" : "Network access disabled");
    }
}

void DlgSysInfo_Run(HWND owner) {
    INT_PTR result =
        DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_SYSINFO), owner, SysInfoProc, 0);
    // Only -1 means the dialog could not be created; the button that closed it is ignored.
    if (result == -1) ERR_Internal(GetLastError(), 65289, "Technical Support System Information");
}
