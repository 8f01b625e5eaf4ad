// resource.h — numbers of the browser's resources, shared by the resource script and the code.
//
// Menu commands double as string-table identifiers of their menu help, and the Back and Forward
// commands as the numbers of their buttons' up faces, so those three uses share one number.
#pragma once

// Menu, accelerators and icons.
#define IDR_FRAME_MENU 32512
#define IDR_FRAME_ACCEL 32513
#define IDI_APPLICATION_ICON 32528
#define IDI_DOCUMENT_ICON 32529

// Menu commands 1..30 (and their menu-help strings).
#define CMD_NEW_WINDOW 1
#define CMD_OPEN_URL 2
#define CMD_OPEN_LOCAL 3
#define CMD_VIEW_SOURCE 4
#define CMD_SAVE_AS 5
#define CMD_CLOSE 6
#define CMD_CLOSE_ALL 7
#define CMD_PRINT 8
#define CMD_PAGE_SETUP 9
#define CMD_PRINTER_SETUP 10
#define CMD_EXIT 11
#define CMD_CUT 12
#define CMD_COPY 13
#define CMD_PASTE 14
#define CMD_CLEAR 15
#define CMD_FIND 16
#define CMD_PREFERENCES 17
#define CMD_BACK 18
#define CMD_FORWARD 19
#define CMD_HISTORY 20
#define CMD_ADD_TO_HOTLIST 21
#define CMD_HOTLIST 22
#define CMD_TILE 23
#define CMD_CASCADE 24
#define CMD_ARRANGE_ICONS 25
#define CMD_HELP_PAGE 26
#define CMD_ABOUT 27
#define CMD_RELOAD 28
#define CMD_LOAD_MISSING_IMAGES 29
#define CMD_FIND_AGAIN 30
#define CMD_FIRST 1
#define CMD_LAST 30

// Menu help of the MDI window list, and the blank help text.
#define IDS_WINDOW_LIST_ITEM 113
#define IDS_WINDOW_LIST_MORE 122
#define IDS_BLANK 32630
#define MDI_FIRST_CHILD_ID 113

// Child window identifiers of the frame and the toolbar.
#define ID_STATUS_BAR 32625
#define ID_MDI_CLIENT 32626
#define ID_TOOLBAR 32627
#define ID_URL_PANEL 32628
#define ID_URL_FIELD 32629

// Bitmaps: the Back (18) and Forward (19) up faces, their pressed and disabled faces, the shared
// disabled face, the placeholders, the 16 logo frames and the splash picture.
#define IDB_BACK_UP CMD_BACK
#define IDB_FORWARD_UP CMD_FORWARD
#define IDB_BACK_PRESSED 32640
#define IDB_FORWARD_PRESSED 32641
#define IDB_BACK_DISABLED 32642
#define IDB_FORWARD_DISABLED 32643
#define IDB_DEFAULT_DISABLED 32644
#include "PlaceholderIds.h"  // 321-323, the placeholder pictures
#define IDB_LOGO_FIRST 336
#define IDB_LOGO_COUNT 16
#define IDB_SPLASH 352

// Dialogs and their controls.
#define IDD_PROMPT 520
#define IDC_PROMPT_TEXT 521
#define IDC_PROMPT_EDIT 522

#define IDD_HOTLIST 656
#define IDC_HOTLIST_LIST 657
#define IDC_HOTLIST_ADD 658
#define IDC_HOTLIST_ADDRESS 659
#define IDC_HOTLIST_DELETE 660
#define IDC_HOTLIST_SCAN 661
#define IDC_HOTLIST_EXPORT 662
#define IDC_HOTLIST_GOTO 663
#define IDC_HOTLIST_CLOSE 664

#define IDD_ABOUT 736
#define IDC_ABOUT_SUPPORT 743

#define IDD_VIEW_SOURCE 768
#define IDC_SOURCE_ADDRESS 769
#define IDC_SOURCE_TEXT 770
#define IDC_SOURCE_SAVE 771

#define IDD_SYSINFO 992
#define IDC_SYSINFO_VERSION 993
#define IDC_SYSINFO_OS 994
#define IDC_SYSINFO_VIDEO_MODE 995
#define IDC_SYSINFO_VIDEO 996
#define IDC_SYSINFO_PRINTER 997
#define IDC_SYSINFO_SAVE 998
#define IDC_SYSINFO_VERSION_LABEL 999
#define IDC_SYSINFO_OS_LABEL 1000
#define IDC_SYSINFO_VIDEO_MODE_LABEL 1001
#define IDC_SYSINFO_VIDEO_LABEL 1002
#define IDC_SYSINFO_PRINTER_LABEL 1003
#define IDC_SYSINFO_NETWORK_LABEL 1004
#define IDC_SYSINFO_NETWORK 1005

#define IDD_PRINTING 1056
#define IDC_PRINTING_TITLE 1057
#define IDC_PRINTING_PAGE 1058
#define IDC_PRINTING_ICON 1059

#define IDD_PAGE_SETUP 1072
#define IDC_MARGIN_LEFT 1073
#define IDC_MARGIN_RIGHT 1074
#define IDC_MARGIN_TOP 1075
#define IDC_MARGIN_BOTTOM 1076
#define IDC_HEADER_LEFT 1077
#define IDC_HEADER_RIGHT 1078
#define IDC_FOOTER_LEFT 1079
#define IDC_FOOTER_RIGHT 1080

#define IDD_PREFERENCES 1088
#define IDC_PREF_LOAD_IMAGES 1089
#define IDC_PREF_UNDERLINE 1090
#define IDC_PREF_PROXY 1091
#define IDC_PREF_STYLE_SHEET 1092

#define IDD_FIND 1104
#define IDC_FIND_TEXT 1105
#define IDC_FIND_MATCH_CASE 1106
#define IDC_FIND_FROM_TOP 1107
