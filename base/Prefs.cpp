// Prefs.cpp — command line, settings file and the settings record.
//
// Reading never fails: each key is read with its field's current value as the default, so a
// missing or unreadable value leaves the field alone. Every value goes through the profile seam,
// which gives the same answers natively as the platform's private-profile calls.

#include "Prefs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "HTBounded.h"
#include "ModulePath.h"
#include "Profile.h"

Preferences gPrefs;
AppValues gApp = {"", "", 1, 0, 0, ""};

const char PREFS_DEFAULT_HOME_PAGE[] = "pxinit/px-init.htm";

namespace {

const char kSettingsName[] = "pxvorlan.ini";
// Booleans and reals are read through a text of at most 63 characters.
const int kValueSize = 64;

uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

bool SameAsciiNoCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int ReadBool(const char *section, const char *key, int current) {
    char value[kValueSize];
    PL_GetProfileString(section, key, current ? "yes" : "no", value, sizeof value, gApp.settingsFile);
    return SameAsciiNoCase(value, "yes") || SameAsciiNoCase(value, "true") ? 1 : 0;
}

int32_t ReadInt(const char *section, const char *key, int32_t current) {
    return PL_GetProfileInt(section, key, current, gApp.settingsFile);
}

// The current text serves as the default; it is copied first because the field is also the
// destination.
void ReadText(const char *section, const char *key, char *field, int size) {
    char current[PREFS_ADDRESS_SIZE];
    HTBoundedCopy(current, sizeof current, field);
    PL_GetProfileString(section, key, current, field, size, gApp.settingsFile);
}

// "red,green,blue". Each number is read like "%d" (leading white space, a sign, digits) and
// must be followed by a comma for the next one to count. Components missing from a shorter text
// keep their current values. Red and green outside 0..255 become 0, blue outside 0..255 255.
uint32_t ReadColor(const char *section, const char *key, uint32_t current) {
    char def[kValueSize], value[kValueSize];
    unsigned parts[3] = {current & 0xff, (current >> 8) & 0xff, (current >> 16) & 0xff};
    HTBoundedFormat(def, sizeof def, "%u,%u,%u", parts[0], parts[1], parts[2]);
    PL_GetProfileString(section, key, def, value, sizeof value, gApp.settingsFile);
    const char *p = value;
    for (int i = 0; i < 3; ++i) {
        while (IsBlank(*p)) ++p;
        const char *digits = (*p == '+' || *p == '-') ? p + 1 : p;
        if (*digits < '0' || *digits > '9') break;
        char *end = nullptr;
        long n = strtol(p, &end, 10);  // a huge number saturates, which is out of range as well
        parts[i] = (n >= 0 && n <= 255) ? static_cast<unsigned>(n) : (i == 2 ? 255u : 0u);
        p = end;
        if (*p != ',') break;
        ++p;
    }
    return Rgb(parts[0], parts[1], parts[2]);
}

// A decimal number in the C locale whatever the process's locale, offered with "%g" of the
// current value. Text that does not begin with a finite number leaves the value unchanged; a
// number followed by other characters counts.
float ReadReal(const char *section, const char *key, float current) {
    char def[kValueSize], value[kValueSize];
    auto printed = std::to_chars(def, def + sizeof def - 1, current, std::chars_format::general, 6);
    *(printed.ec == std::errc() ? printed.ptr : def) = '\0';
    PL_GetProfileString(section, key, def, value, sizeof value, gApp.settingsFile);
    const char *p = value;
    while (IsBlank(*p)) ++p;
    if (*p == '+') ++p;
    float parsed = 0;
    auto result = std::from_chars(p, value + strlen(value), parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed)) return current;
    return parsed;
}

}  // namespace

void Prefs_SetProgramPath(const char *modulePath) {
    gApp.programDirectory[0] = '\0';
    const char *cut = modulePath ? strrchr(modulePath, PL_PATH_SEPARATOR) : nullptr;
    size_t length = cut ? static_cast<size_t>(cut - modulePath) : 0;
    if (length > 0 && length < sizeof gApp.programDirectory) {
        HTBoundedCopyN(gApp.programDirectory, sizeof gApp.programDirectory, modulePath, length);
        HTBoundedFormat(gApp.settingsFile, sizeof gApp.settingsFile, "%s%c%s", gApp.programDirectory,
                        PL_PATH_SEPARATOR, kSettingsName);
    } else {
        // Explicitly relative: a bare file name would send the platform to the Windows folder.
        HTBoundedFormat(gApp.settingsFile, sizeof gApp.settingsFile, ".%c%s", PL_PATH_SEPARATOR, kSettingsName);
    }
}

void Prefs_FindSettingsFile(void) {
    char path[PREFS_PATH_SIZE];
    Prefs_SetProgramPath(PL_ModuleFileName(path, sizeof path) > 0 ? path : nullptr);
}

void Prefs_ReadCommandLine(const char *args) {
    gApp.network = 1;
    gApp.grab = 0;
    gApp.noSplash = 0;
    gApp.startAddress[0] = '\0';
    const char *p = args ? args : "";
    while (*p) {
        while (IsBlank(*p)) ++p;
        if (!*p) break;
        const char *token = p;
        while (*p && !IsBlank(*p)) ++p;
        size_t length = static_cast<size_t>(p - token);
        // Options match by prefix and with letter case, so "-localhost" is "-local" and
        // "-Local" is an unknown option.
        if (length >= 6 && strncmp(token, "-local", 6) == 0) {
            gApp.network = 0;
        } else if (length >= 5 && strncmp(token, "-grab", 5) == 0) {
            gApp.grab = 1;
        } else if (length >= 9 && strncmp(token, "-nosplash", 9) == 0) {
            gApp.noSplash = 1;
        } else if (*token != '-') {
            HTBoundedCopyN(gApp.startAddress, sizeof gApp.startAddress, token, length);
        }
    }
}

void Prefs_SetDefaults(void) {
    Preferences &p = gPrefs;
    p.displayInlineImages = 1;
    p.flags = PREFS_ANCHOR_UNDERLINE;
    p.anchorColor = Rgb(0, 0, 255);
    p.anchorColorVisited = Rgb(200, 0, 130);
    p.anchorVisitationHorizon = 1;
    HTBoundedCopy(p.homePage, sizeof p.homePage, PREFS_DEFAULT_HOME_PAGE);
    p.greyBackground = 0;
    p.useGlobalPalette = 0;
    HTBoundedCopy(p.helpFile, sizeof p.helpFile, "pxvorlan.hlp");
    HTBoundedCopy(p.hotListFile, sizeof p.hotListFile, "hotlist.htm");
    HTBoundedCopy(p.proxyServer, sizeof p.proxyServer, "");
    HTBoundedCopy(p.nntpServer, sizeof p.nntpServer, "");
    p.usePXWard = 0;
    p.useTemporaryFiles = 0;
    HTBoundedCopy(p.defaultStyleSheet, sizeof p.defaultStyleSheet, "MixedMedium");
    p.documentCacheSize = 4;
    p.documentSizeLimit = 64;
    p.readTimeout = 120;
    HTBoundedCopy(p.trustedCertificates, sizeof p.trustedCertificates, "");
    p.imageCacheSize = 50;
    p.windowWidth = 500;
    p.windowHeight = 400;
    p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = 0.75f;
    HTBoundedCopy(p.headerLeft, sizeof p.headerLeft, "&w");
    HTBoundedCopy(p.headerRight, sizeof p.headerRight, "Page &p of &P");
    HTBoundedCopy(p.footerLeft, sizeof p.footerLeft, "&D");
    HTBoundedCopy(p.footerRight, sizeof p.footerRight, "&t");
}

void Prefs_Read(void) {
    Preferences &p = gPrefs;
    p.useTemporaryFiles = ReadBool("Viewers", "Use_Temporary_Files", p.useTemporaryFiles);
    p.useGlobalPalette = ReadBool("Main", "Use_Global_Palette", p.useGlobalPalette);
    p.usePXWard = ReadBool("Services", "Use_PX_Ward", p.usePXWard);
    p.displayInlineImages = ReadBool("Main", "Display Inline Images", p.displayInlineImages);
    if (ReadBool("Main", "Anchor Underline", (p.flags & PREFS_ANCHOR_UNDERLINE) != 0))
        p.flags = static_cast<unsigned char>(p.flags | PREFS_ANCHOR_UNDERLINE);
    else
        p.flags = static_cast<unsigned char>(p.flags & ~PREFS_ANCHOR_UNDERLINE);
    p.anchorColor = ReadColor("Settings", "Anchor Color", p.anchorColor);
    p.anchorColorVisited = ReadColor("Settings", "Anchor Color Visited", p.anchorColorVisited);
    ReadText("Styles", "Default_Style_Sheet", p.defaultStyleSheet, sizeof p.defaultStyleSheet);
    ReadText("Main", "Help_File", p.helpFile, sizeof p.helpFile);
    ReadText("Main", "HotList_File", p.hotListFile, sizeof p.hotListFile);
    ReadText("Services", "NNTP_Server", p.nntpServer, sizeof p.nntpServer);
    ReadText("Services", "Proxy_Server", p.proxyServer, sizeof p.proxyServer);
    ReadText("Main", "Home Page", p.homePage, sizeof p.homePage);
    p.greyBackground = ReadBool("Main", "Grey Background", p.greyBackground);
    p.documentCacheSize = ReadInt("Document Caching", "Number", p.documentCacheSize);
    int32_t limit = ReadInt("Main", "Document_Size_Limit", p.documentSizeLimit);
    p.documentSizeLimit = limit < PREFS_DOCUMENT_SIZE_MIN   ? PREFS_DOCUMENT_SIZE_MIN
                          : limit > PREFS_DOCUMENT_SIZE_MAX ? PREFS_DOCUMENT_SIZE_MAX
                                                            : limit;
    int32_t timeout = ReadInt("Services", "Read_Timeout", p.readTimeout);
    p.readTimeout = timeout < 0 ? 0 : timeout;
    ReadText("Services", "Trusted_Certificates", p.trustedCertificates, sizeof p.trustedCertificates);
    p.imageCacheSize = ReadInt("Image Caching", "Number", p.imageCacheSize);
    p.anchorVisitationHorizon = ReadInt("Main", "Anchor_Visitation_Horizon", p.anchorVisitationHorizon);
    p.windowWidth = ReadInt("Main Window", "width", p.windowWidth);
    p.windowHeight = ReadInt("Main Window", "height", p.windowHeight);
    p.marginLeft = ReadReal("PageSetup", "margin_left", p.marginLeft);
    p.marginRight = ReadReal("PageSetup", "margin_right", p.marginRight);
    p.marginTop = ReadReal("PageSetup", "margin_top", p.marginTop);
    p.marginBottom = ReadReal("PageSetup", "margin_bottom", p.marginBottom);
    ReadText("PageSetup", "header_left", p.headerLeft, sizeof p.headerLeft);
    ReadText("PageSetup", "header_right", p.headerRight, sizeof p.headerRight);
    ReadText("PageSetup", "footer_left", p.footerLeft, sizeof p.footerLeft);
    ReadText("PageSetup", "footer_right", p.footerRight, sizeof p.footerRight);
}

int Prefs_Write(void) {
    const char *file = gApp.settingsFile;
    int failed = 0;
    failed |= PL_WriteProfileString("Main", "Display Inline Images", gPrefs.displayInlineImages ? "yes" : "no", file);
    failed |= PL_WriteProfileString("Main", "Anchor Underline",
                                    (gPrefs.flags & PREFS_ANCHOR_UNDERLINE) ? "yes" : "no", file);
    failed |= PL_WriteProfileString("Styles", "Default_Style_Sheet", gPrefs.defaultStyleSheet, file);
    failed |= PL_WriteProfileString("Services", "Proxy_Server", gPrefs.proxyServer, file);
    return failed ? -1 : 0;
}

void Prefs_ResolveStartAddress(void) {
    if (gApp.startAddress[0]) return;
    const char *address = gPrefs.homePage[0] ? gPrefs.homePage : PREFS_DEFAULT_HOME_PAGE;
    HTBoundedCopy(gApp.startAddress, sizeof gApp.startAddress, address);
}

void Prefs_Startup(const char *args) {
    Prefs_FindSettingsFile();
    Prefs_ReadCommandLine(args);
    Prefs_SetDefaults();
    Prefs_Read();
    Prefs_ResolveStartAddress();
}
