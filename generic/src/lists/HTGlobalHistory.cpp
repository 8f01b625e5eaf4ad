// HTGlobalHistory.cpp — the global history table, its reader and its file.
//
// A visit moves its address to the end of the table, so the table's order is the order of the
// last visits; a save sorts it newest first (which also packs the table's pool) before writing.

#include "HTGlobalHistory.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "HTListPage.h"
#include "HTParse.h"
#include "StringTable.h"

const char GLOBAL_HISTORY_FILE[] = "globhist.htm";

namespace {

HTListPage_List g_list{};

bool Ready() { return HTListPage_ready(&g_list); }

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

StringTable *GlobalHistory_Table(void) { return g_list.ready ? &g_list.table : nullptr; }

size_t GlobalHistory_DefaultPath(char *out, size_t size) {
    return HTListPage_programFile(GLOBAL_HISTORY_FILE, out, size);
}

int GlobalHistory_Load(const char *path) { return HTListPage_load(&g_list, path, WWW_GLOBAL_HISTORY()); }

int GlobalHistory_IsLoaded(void) { return g_list.loaded ? 1 : 0; }

int GlobalHistory_Add(const char *address, const char *title, intptr_t time) {
    if (!address || !*address || !Ready()) return -1;
    std::string key;
    if (!Stored(address, &key)) return -1;
    char value[HTLISTPAGE_TEXT_MAX + 1];
    HTListPage_normalizeTitle(title && *title ? title : key.c_str(), HTLISTPAGE_HISTORY, value, sizeof value);
    int index = StringTable_find(&g_list.table, key.c_str(), nullptr, nullptr);
    if (index >= 0) StringTable_remove(&g_list.table, index);
    return StringTable_add(&g_list.table, key.c_str(), value, time);
}

int GlobalHistory_Save(const char *path) {
    if (!Ready()) return -1;
    StringTable_sortByTag(&g_list.table);  // out of memory (reported): written in the order it has
    return HTListPage_write(path, &g_list.table, HTLISTPAGE_HISTORY);
}

int GlobalHistory_SaveLoaded(void) {
    if (!g_list.loaded || !g_list.ready) return -1;
    return GlobalHistory_Save(g_list.path.c_str());
}

int GlobalHistory_LastVisit(const char *address, time_t *when) {
    if (!g_list.ready || !address || !*address) return 0;
    std::string key;
    if (!Stored(address, &key)) return 0;
    intptr_t tag = 0;
    int found = StringTable_find(&g_list.table, key.c_str(), nullptr, &tag) >= 0;
    if (found && when) *when = static_cast<time_t>(tag);
    return found ? 1 : 0;
}

void GlobalHistory_RecordVisit(const char *address, const char *title, time_t when) {
    GlobalHistory_Add(address, title, static_cast<intptr_t>(when));
}

void GlobalHistory_Release(void) { HTListPage_release(&g_list); }
