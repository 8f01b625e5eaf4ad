// HTHotList.cpp — the hotlist table, its reader and its file.
//
// Titles are the keys, so a title present already is refused and its entry keeps its first
// address. The file's path is the one the start-up load read, and it is written only while
// the table is loaded (in step with the file).

#include "HTHotList.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "HTAccess.h"
#include "HTBounded.h"
#include "HTInit.h"
#include "HTListPage.h"
#include "HTParse.h"
#include "ModulePath.h"
#include "Prefs.h"
#include "StringTable.h"

namespace {

StringTable g_table{};
bool g_ready = false;     // g_table is initialised
bool g_loaded = false;    // g_table is in step with the file at g_path
std::string g_path;

bool Ready() {
    if (!g_ready) g_ready = StringTable_init(&g_table) == 0;
    return g_ready;
}

// A link the reader found (already absolute and without a password).
void Found(const char *address, const char *text, intptr_t) {
    if (Ready()) StringTable_add(&g_table, text, address, 0);
}

}  // namespace

HTSink *HTMLToHotList(HTRequest *request, const char *, HTFormat, HTFormat, HTSink *) {
    if (!Ready()) return nullptr;
    return HTListPage_newReader(request, HTLISTPAGE_HOTLIST, Found);
}

StringTable *HotList_Table(void) { return g_ready ? &g_table : nullptr; }

size_t HotList_DefaultPath(char *out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!gApp.programDirectory[0] || !gPrefs.hotListFile[0]) return 0;
    size_t n = HTBoundedFormat(out, size, "%s%c%s", gApp.programDirectory, PL_PATH_SEPARATOR, gPrefs.hotListFile);
    if (n + 1 >= size) {
        out[0] = '\0';  // cut short, it would name another file
        return 0;
    }
    return n;
}

int HotList_Load(const char *path) {
    HotList_Release();
    if (!Ready()) return -1;
    g_path = path ? path : "";
    g_loaded = HTListPage_read(path, WWW_HOTLIST()) == 0;
    return g_loaded ? 0 : -1;
}

int HotList_IsLoaded(void) { return g_loaded ? 1 : 0; }

int HotList_Add(const char *title, const char *address) {
    if (!address || !*address || !Ready()) return -1;
    char key[HTLISTPAGE_TEXT_MAX + 1];
    HTListPage_normalizeTitle(title, HTLISTPAGE_HOTLIST, key, sizeof key);
    char *stored = HTStripPassword(address);
    if (!stored) return -1;
    if (strlen(stored) > HTLISTPAGE_HREF_MAX) {
        free(stored);  // a reader would not take it back
        return -1;
    }
    // Without a title the address is the key, as the file gives it back: a reader keeps at
    // most 512 characters of a link's text.
    if (!key[0]) HTListPage_normalizeTitle(stored, HTLISTPAGE_HOTLIST, key, sizeof key);
    int result = StringTable_add(&g_table, key, stored, 0);
    free(stored);
    if (result == 0) HotList_Save();
    return result;
}

int HotList_Scan(HTDocAnchor *anchor) {
    if (!anchor || !Ready()) return -1;
    HTRequest *request = HTRequest_new();
    if (!request) return -1;  // reported
    HTFormat_initRequest(request->conversions);
    request->output_format = WWW_HOTLIST();
    int before = StringTable_count(&g_table);
    // The parser copies what it reads into the page source of a window's load; this load
    // belongs to no window.
    HTLoadContext *context = HTLoadContext_get();
    HTLoadContext_set(nullptr);
    int loaded = HTLoadAnchor(anchor, request);
    HTLoadContext_set(context);
    HTRequest_delete(request);
    int added = StringTable_count(&g_table) - before;
    if (added > 0) HotList_Save();
    return loaded ? added : -1;
}

int HotList_Save(void) {
    if (!g_loaded || !g_ready) return -1;
    return HTListPage_write(g_path.c_str(), &g_table, HTLISTPAGE_HOTLIST);
}

int HotList_Export(const char *path) {
    if (!Ready()) return -1;
    return HTListPage_write(path, &g_table, HTLISTPAGE_HOTLIST);
}

void HotList_Release(void) {
    if (g_ready) StringTable_release(&g_table);
    g_ready = false;
    g_loaded = false;
}
