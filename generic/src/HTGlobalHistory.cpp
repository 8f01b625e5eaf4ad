// HTGlobalHistory.cpp — the global history table, its reader and its file.
//
// A visit moves its address to the end of the table, so the table's order is the order of the
// last visits; a save sorts it newest first (which also packs the table's pool) before writing.

#include "HTGlobalHistory.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "HTBounded.h"
#include "HTListPage.h"
#include "HTParse.h"
#include "ModulePath.h"
#include "Prefs.h"
#include "StringTable.h"

const char GLOBAL_HISTORY_FILE[] = "globhist.htm";

namespace {

StringTable g_table{};
bool g_ready = false;   // g_table is initialised
bool g_loaded = false;  // g_table is in step with the file at g_path
std::string g_path;

bool Ready() {
    if (!g_ready) g_ready = StringTable_init(&g_table) == 0;
    return g_ready;
}

void Found(const char *address, const char *text, intptr_t time) { GlobalHistory_Add(address, text, time); }

// The address as the table keys it, without a password, into *out. False when out of memory
// (reported) or too long for a reader to take back.
bool Stored(const char *address, std::string *out) {
    // Most addresses have no user part at all, and the visited test asks for every link.
    if (!strchr(address, '@')) {
        *out = address;
    } else {
        char *stripped = HTStripPassword(address);
        if (!stripped) return false;
        *out = stripped;
        free(stripped);
    }
    return out->size() <= HTLISTPAGE_HREF_MAX;
}

}  // namespace

HTSink *HTMLToGlobalHistory(HTRequest *request, const char *, HTFormat, HTFormat, HTSink *) {
    if (!Ready()) return nullptr;
    return HTListPage_newReader(request, HTLISTPAGE_HISTORY, Found);
}

StringTable *GlobalHistory_Table(void) { return g_ready ? &g_table : nullptr; }

size_t GlobalHistory_DefaultPath(char *out, size_t size) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    if (!gApp.programDirectory[0]) return 0;
    size_t n = HTBoundedFormat(out, size, "%s%c%s", gApp.programDirectory, PL_PATH_SEPARATOR, GLOBAL_HISTORY_FILE);
    if (n + 1 >= size) {
        out[0] = '\0';  // cut short, it would name another file
        return 0;
    }
    return n;
}

int GlobalHistory_Load(const char *path) {
    GlobalHistory_Release();
    if (!Ready()) return -1;
    g_path = path ? path : "";
    g_loaded = HTListPage_read(path, WWW_GLOBAL_HISTORY()) == 0;
    return g_loaded ? 0 : -1;
}

int GlobalHistory_IsLoaded(void) { return g_loaded ? 1 : 0; }

int GlobalHistory_Add(const char *address, const char *title, intptr_t time) {
    if (!address || !*address || !Ready()) return -1;
    std::string key;
    if (!Stored(address, &key)) return -1;
    char value[HTLISTPAGE_TEXT_MAX + 1];
    HTListPage_normalizeTitle(title && *title ? title : key.c_str(), HTLISTPAGE_HISTORY, value, sizeof value);
    int index = StringTable_find(&g_table, key.c_str(), nullptr, nullptr);
    if (index >= 0) StringTable_remove(&g_table, index);
    return StringTable_add(&g_table, key.c_str(), value, time);
}

int GlobalHistory_Save(const char *path) {
    if (!Ready()) return -1;
    StringTable_sortByTag(&g_table);  // out of memory (reported): written in the order it has
    return HTListPage_write(path, &g_table, HTLISTPAGE_HISTORY);
}

int GlobalHistory_SaveLoaded(void) {
    if (!g_loaded || !g_ready) return -1;
    return GlobalHistory_Save(g_path.c_str());
}

int GlobalHistory_LastVisit(const char *address, time_t *when) {
    if (!g_ready || !address || !*address) return 0;
    std::string key;
    if (!Stored(address, &key)) return 0;
    intptr_t tag = 0;
    int found = StringTable_find(&g_table, key.c_str(), nullptr, &tag) >= 0;
    if (found && when) *when = static_cast<time_t>(tag);
    return found ? 1 : 0;
}

void GlobalHistory_RecordVisit(const char *address, const char *title, time_t when) {
    GlobalHistory_Add(address, title, static_cast<intptr_t>(when));
}

void GlobalHistory_Release(void) {
    if (g_ready) StringTable_release(&g_table);
    g_ready = false;
    g_loaded = false;
}
