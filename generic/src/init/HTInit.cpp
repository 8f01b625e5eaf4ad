// HTInit.cpp — the registration: the conversions every request may use and the built-in access
// methods, the one place that knows every converter and protocol client of the library.
//
// Conversions are registered in a fixed order at the front of the list, so the later rows are met first:
// with the choice rule of the stream stack (highest quality, first met on ties) a configured
// viewer wins over saving, and a viewer for text/html or text/plain wins over the built-in
// presenters. The viewers are read afresh from the settings file for every request.
#include "HTInit.h"

#include <cstring>

#include "HTBounded.h"
#include "HTBuilder.h"
#include "HTFTP.h"
#include "HTFWriter.h"
#include "HTFile.h"
#include "HTGlobalHistory.h"
#include "HTGopher.h"
#include "HTHotList.h"
#include "HTMIME.h"
#include "HTML.h"
#include "HTMLGen.h"
#include "HTNews.h"
#include "HTPlain.h"
#include "HTTP.h"
#include "HTTelnet.h"
#include "Prefs.h"
#include "Profile.h"

namespace {

// The built-in access methods in the order of registration; each is put at the front of the
// list. The network clients take their places before "file" as they arrive: "ftp", "news",
// "gopher", "http", one line each.
HTAccessMethod *const kBuiltInMethods[] = {
    &HTFTP,
    &HTNews,
    &HTGopher,
    &HTTP,
    &HTTPS,
    &HTFile,
    &HTTelnet,
    &HTTn3270,
    &HTRlogin,
    &HTMailto,
};

void RegisterViewers(HTList *conversions) {
    const char *file = gApp.settingsFile;
    for (int n = 0;; ++n) {
        char key[32], type[63], command[255];
        HTBoundedFormat(key, sizeof key, "TYPE%d", n);
        if (PL_GetProfileString("Viewers", key, "", type, sizeof type, file) <= 0) return;
        PL_GetProfileString("Viewers", type, "", command, sizeof command, file);
        // A placeholder written as percent, l, s is the same as "%s".
        if (char *percent = strchr(command, '%'))
            if (percent[1] == 'l') memmove(percent + 1, percent + 2, strlen(percent + 2) + 1);
        if (!command[0]) HTBoundedCopy(command, sizeof command, "mplayer %s");
        HTSetPresentation(conversions, type, command, 1.0f, 3.0f, 0.0f);
    }
}

}  // namespace

void HTFormat_initRequest(HTList *conversions) {
    if (!conversions) return;
    // The picture converters are the document layer's (HTBuilder.h).
    const HTBuilder_Hooks &builder = HTBuilder_hooks();
    if (builder.gifToInlineImage)
        HTSetConversion(conversions, "image/gif", "www/inline_image", builder.gifToInlineImage, 0.5f, 0.0f, 0.0f);
    if (builder.xbmToInlineImage)
        HTSetConversion(conversions, "image/x-xbitmap", "www/inline_image", builder.xbmToInlineImage, 0.5f, 0.0f,
                        0.0f);
    HTSetConversion(conversions, "www/mime", "*/*", HTMIMEConvert, 1.0f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/html", "text/x-c", HTMLToC, 0.5f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/html", "text/plain", HTMLToPlain, 0.5f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/html", "www/present", HTMLPresent, 1.0f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/html", "www/hotlist", HTMLToHotList, 1.0f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/html", "www/global_history", HTMLToGlobalHistory, 1.0f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/plain", "text/html", PlainToHTML, 1.0f, 0.0f, 0.0f);
    HTSetConversion(conversions, "text/plain", "www/present", HTPlain_new, 1.0f, 0.0f, 0.0f);
    // A picture opened by itself is shown as a page of that one image, unless a viewer takes it.
    if (builder.gifToPage)
        HTSetConversion(conversions, "image/gif", "www/present", builder.gifToPage, 0.5f, 0.0f, 0.0f);
    if (builder.xbmToPage)
        HTSetConversion(conversions, "image/x-xbitmap", "www/present", builder.xbmToPage, 0.5f, 0.0f, 0.0f);
    HTSetConversion(conversions, "*/*", "www/present", SaveLocally, 0.3f, 0.0f, 0.0f);
    HTSetConversion(conversions, "*/*", "www/unknown", SaveLocally, 0.3f, 0.0f, 0.0f);
    RegisterViewers(conversions);
}

void HTAccessInit() {
    for (HTAccessMethod *method : kBuiltInMethods) HTRegisterProtocol(method);
}
