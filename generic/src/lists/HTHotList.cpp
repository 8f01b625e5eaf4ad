// HTHotList.cpp — the hotlist table, its reader and its file.
//
// Titles are the keys, so a title present already is refused and its entry keeps its first
// address. The file's path is the one the start-up load read, and it is written only while
// the table is loaded (in step with the file).

#include "HTHotList.h"

#include <cstdlib>
#include <cstring>

#include "HTAccess.h"
#include "HTListPage.h"
#include "HTParse.h"
#include "Prefs.h"
#include "StringTable.h"

namespace {

HTListPage_List g_list{};

bool Ready() { return HTListPage_ready(&g_list); }

// A link the reader found (already absolute and without a password).
void Found(const char *address, const char *text, intptr_t) {
    if (Ready()) StringTable_add(&g_list.table, text, address, 0);
}

}  // namespace

HTSink *HTMLToHotList(HTRequest *request, const char *, HTFormat, HTFormat, HTSink *) {
    if (!Ready()) return nullptr;
    return HTListPage_newReader(request, HTLISTPAGE_HOTLIST, Found);
}

StringTable *HotList_Table(void) { return g_list.ready ? &g_list.table : nullptr; }

size_t HotList_DefaultPath(char *out, size_t size) {
    return HTListPage_programFile(gPrefs.hotListFile, out, size);
}

int HotList_Load(const char *path) { return HTListPage_load(&g_list, path, WWW_HOTLIST()); }

int HotList_IsLoaded(void) { return g_list.loaded ? 1 : 0; }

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
    int result = StringTable_add(&g_list.table, key, stored, 0);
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
    int before = StringTable_count(&g_list.table);
    // The parser copies what it reads into the page source of a window's load; this load
    // belongs to no window.
    HTLoadContext *context = HTLoadContext_get();
    HTLoadContext_set(nullptr);
    int loaded = HTLoadAnchor(anchor, request);
    HTLoadContext_set(context);
    HTRequest_delete(request);
    int added = StringTable_count(&g_list.table) - before;
    if (added > 0) HotList_Save();
    return loaded ? added : -1;
}

int HotList_Save(void) {
    if (!g_list.loaded || !g_list.ready) return -1;
    return HTListPage_write(g_list.path.c_str(), &g_list.table, HTLISTPAGE_HOTLIST);
}

int HotList_Export(const char *path) {
    if (!Ready()) return -1;
    return HTListPage_write(path, &g_list.table, HTLISTPAGE_HOTLIST);
}

void HotList_Release(void) { HTListPage_release(&g_list); }
