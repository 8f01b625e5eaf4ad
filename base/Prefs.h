// Prefs.h — the command line, the settings file pxvorlan.ini and the settings record that the
// whole program reads.
//
// Everything here is filled once at start-up by Prefs_Startup (or its steps, in the same
// order); afterwards only the Preferences dialog changes four fields and writes them back with
// Prefs_Write, and Page Setup changes the page fields for the rest of the run.
#pragma once

#include <cstdint>

// Field sizes, terminating NUL included.
enum {
    PREFS_PATH_SIZE = 260,       // program directory, help and hotlist file names
    PREFS_SETTINGS_PATH_SIZE = PREFS_PATH_SIZE + 16,  // room for the separator and "pxvorlan.ini"
    PREFS_ADDRESS_SIZE = 1024,   // addresses: home page, proxy, start address
    PREFS_NAME_SIZE = 256,       // news server, style sheet name
    PREFS_TEMPLATE_SIZE = 64,    // page header and footer templates
};

// Bounds of Document_Size_Limit, in megabytes: a document's text buffer never passes 1 GB.
enum { PREFS_DOCUMENT_SIZE_MIN = 1, PREFS_DOCUMENT_SIZE_MAX = 1024 };

// Bit of Preferences::flags.
enum { PREFS_ANCHOR_UNDERLINE = 4 };

// One field per key of the settings file. Colours hold red in the low byte, then green, then
// blue. Booleans are 0 or 1.
struct Preferences {
    int displayInlineImages;          // [Main] "Display Inline Images", yes
    unsigned char flags;              // PREFS_ANCHOR_UNDERLINE: [Main] "Anchor Underline", yes
    uint32_t anchorColor;             // [Settings] "Anchor Color", 0,0,255
    uint32_t anchorColorVisited;      // [Settings] "Anchor Color Visited", 200,0,130
    int32_t anchorVisitationHorizon;  // [Main] "Anchor_Visitation_Horizon", days, 1
    char homePage[PREFS_ADDRESS_SIZE];  // [Main] "Home Page", "pxinit/px-init.htm"
    int greyBackground;               // [Main] "Grey Background", no
    int useGlobalPalette;             // [Main] "Use_Global_Palette", no
    char helpFile[PREFS_PATH_SIZE];   // [Main] "Help_File", "pxvorlan.hlp"
    char hotListFile[PREFS_PATH_SIZE];  // [Main] "HotList_File", "hotlist.htm"
    char proxyServer[PREFS_ADDRESS_SIZE];  // [Services] "Proxy_Server", empty
    char nntpServer[PREFS_NAME_SIZE];  // [Services] "NNTP_Server", empty
    int usePXWard;                    // [Services] "Use_PX_Ward", no
    int useTemporaryFiles;            // [Viewers] "Use_Temporary_Files", no
    char defaultStyleSheet[PREFS_NAME_SIZE];  // [Styles] "Default_Style_Sheet", "MixedMedium"
    int32_t documentCacheSize;        // [Document Caching] "Number", 4
    // The most memory one document may take (its text, its elements and its page source), in
    // megabytes, 1 to 1024: a page that needs more stops loading with a message.
    int32_t documentSizeLimit;        // [Main] "Document_Size_Limit", 64
    // How long a transfer may wait for the network without any progress, in seconds; 0 waits
    // for ever (the user can still cancel).
    int32_t readTimeout;              // [Services] "Read_Timeout", 120
    // A PEM file of certificate authorities trusted beyond the system's (an organisation's
    // own); a name without a folder is beside the program.
    char trustedCertificates[PREFS_PATH_SIZE];  // [Services] "Trusted_Certificates", empty
    int32_t imageCacheSize;           // [Image Caching] "Number", 50
    int32_t windowWidth;              // [Main Window] "width", 500
    int32_t windowHeight;             // [Main Window] "height", 400
    float marginLeft;                 // [PageSetup] "margin_left", inches, 0.75
    float marginTop;                  // [PageSetup] "margin_top", 0.75
    float marginRight;                // [PageSetup] "margin_right", 0.75
    float marginBottom;               // [PageSetup] "margin_bottom", 0.75
    char headerLeft[PREFS_TEMPLATE_SIZE];   // [PageSetup] "header_left", "&w"
    char headerRight[PREFS_TEMPLATE_SIZE];  // [PageSetup] "header_right", "Page &p of &P"
    char footerLeft[PREFS_TEMPLATE_SIZE];   // [PageSetup] "footer_left", "&D"
    char footerRight[PREFS_TEMPLATE_SIZE];  // [PageSetup] "footer_right", "&t"
};

// The process-wide values of start-up.
struct AppValues {
    char programDirectory[PREFS_PATH_SIZE];       // folder of the executable, "" when unknown
    char settingsFile[PREFS_SETTINGS_PATH_SIZE];  // pxvorlan.ini beside the program
    int network;   // 1 unless "-local"
    int grab;      // 1 with "-grab": decoded images are also written raw for diagnosis
    int noSplash;  // 1 with "-nosplash"
    char startAddress[PREFS_ADDRESS_SIZE];  // the document opened first
};

extern Preferences gPrefs;
extern AppValues gApp;

// The start document when neither the command line nor the settings name one.
extern const char PREFS_DEFAULT_HOME_PAGE[];  // "pxinit/px-init.htm"

// Sets the program directory and the settings file path from the executable's full path: the
// directory is the path cut at its last separator, the settings file "pxvorlan.ini" in it.
// When the path is null, empty, has no separator or a directory too long for its field, the
// directory is empty and the settings file is "pxvorlan.ini" in the current directory.
void Prefs_SetProgramPath(const char *modulePath);

// Prefs_SetProgramPath with the running program's own path.
void Prefs_FindSettingsFile(void);

// Sets the network flag to 1, the grab and no-splash flags to 0 and the start address to "",
// then reads the options and the start address from args (the command line without the
// program name; null counts as "").
void Prefs_ReadCommandLine(const char *args);

// Fills gPrefs with the default of every key.
void Prefs_SetDefaults(void);

// Reads every key from gApp.settingsFile into gPrefs, each with its field's current value as
// the default. Missing or malformed values leave the field as it was; nothing is reported.
// Booleans are true for "yes" or "true" in any letter case. A colour "r,g,b" with fewer than
// three numbers keeps the current values of the missing components. Reals are read in the C
// locale whatever the process's locale; text that does not begin with a number is ignored.
void Prefs_Read(void);

// Writes the four keys the program changes: [Main] "Display Inline Images" and
// "Anchor Underline" as "yes" or "no", [Styles] "Default_Style_Sheet", [Services]
// "Proxy_Server". Tries all four; returns 0, or -1 when any could not be written.
int Prefs_Write(void);

// An empty start address becomes the "Home Page" setting, and when that is empty too,
// "pxinit/px-init.htm".
void Prefs_ResolveStartAddress(void);

// The entry sequence of start-up, in order: program directory and settings file path, network
// flag, command line, defaults, settings file, start address.
void Prefs_Startup(const char *args);
