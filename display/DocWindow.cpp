// DocWindow.cpp — a document window's cache of documents, the document it shows, and the
// window group of the front-end table, with a stand-in for every entry the program leaves out,
// so that no caller has to test an entry before calling it.
//
// The cache is least-recently-used: the oldest entry is evicted first, but never a document a
// window shows, nor the one the window showed before a load (a failed load goes back to it).

#include "DocWindow.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ERR.h"
#include "HTForm.h"
#include "Prefs.h"

namespace {

const char kModule[] = "HTDocument";  // the module named in out-of-memory reports

HTDocument *DocumentAt(const StringTable *cache, int index) {
    intptr_t tag = 0;
    if (StringTable_get(cache, index, nullptr, nullptr, &tag) != 0) return nullptr;
    return reinterpret_cast<HTDocument *>(tag);
}

void FreeCached(Plan *window, int index) {
    HTDocument *d = DocumentAt(&window->document_cache, index);
    StringTable_remove(&window->document_cache, index);
    if (d) {
        HTDocument_free(window, d);
        free(d);
    }
}

// A key no address has: the base behind as many 0x01 bytes as it takes to be unused.
bool UniqueKey(const StringTable *cache, const char *base, char **key) {
    size_t n = strlen(base);
    for (size_t prefix = 1;; ++prefix) {
        char *k = static_cast<char *>(malloc(prefix + n + 1));
        if (!k) return false;
        memset(k, 1, prefix);
        memcpy(k + prefix, base, n + 1);
        if (StringTable_find(cache, k, nullptr, nullptr) < 0) {
            *key = k;
            return true;
        }
        free(k);
    }
}


void NoTitle(Plan *, const char *) {}
void NoWindow(Plan *) {}
void NoStatus() {}
void NoLayoutRect(Plan *, HTRect *) {}
int NoClientRect(Plan *, HTRect *) { return 0; }
void NoScrollBar(Plan *, int, int32_t) {}
void NoControl(Plan *, const HTElement *, int32_t, int32_t) {}

const DocWindow_Hooks kDefaults = {NoTitle,      NoWindow,    NoStatus,    NoWindow,    NoWindow,
                                   NoLayoutRect, NoClientRect, NoScrollBar, NoScrollBar, NoControl};
DocWindow_Hooks g_hooks = kDefaults;

template <typename F>
F OrElse(F given, F fallback) {
    return given ? given : fallback;
}

}  // namespace

void DocWindow_setHooks(const DocWindow_Hooks *hooks) {
    DocWindow_Hooks given = hooks ? *hooks : DocWindow_Hooks{};
    g_hooks.setTitle = OrElse(given.setTitle, kDefaults.setTitle);
    g_hooks.invalidate = OrElse(given.invalidate, kDefaults.invalidate);
    g_hooks.clearStatus = OrElse(given.clearStatus, kDefaults.clearStatus);
    g_hooks.refreshPanel = OrElse(given.refreshPanel, kDefaults.refreshPanel);
    g_hooks.scrolled = OrElse(given.scrolled, kDefaults.scrolled);
    g_hooks.layoutRect = OrElse(given.layoutRect, kDefaults.layoutRect);
    g_hooks.clientRect = OrElse(given.clientRect, kDefaults.clientRect);
    g_hooks.setScrollRange = OrElse(given.setScrollRange, kDefaults.setScrollRange);
    g_hooks.setScrollPos = OrElse(given.setScrollPos, kDefaults.setScrollPos);
    g_hooks.moveControl = OrElse(given.moveControl, kDefaults.moveControl);
}

const DocWindow_Hooks &DocWindow_hooks(void) { return g_hooks; }

void HTML_LayoutRect(Plan *window, HTRect *rect) {
    if (!rect) return;
    *rect = HTRect{0, 0, 0, 0};
    if (window) g_hooks.layoutRect(window, rect);
}

int DocWindow_cacheDocument(Plan *window, HTDocument *d, HTDocument *previous, const char *address) {
    StringTable *cache = &window->document_cache;
    if (!address) address = "";

    // A redirection can lead to an address that is cached already. A document nobody shows is
    // replaced; the one just shown moves to a private key, so it is still freed with the cache.
    intptr_t tag = 0;
    int existing = *address ? StringTable_find(cache, address, nullptr, &tag) : -1;
    if (existing >= 0) {
        auto *old = reinterpret_cast<HTDocument *>(tag);
        if (old != previous && (!old || old->window_references == 0)) {
            FreeCached(window, existing);
        } else {
            char *key = nullptr;
            if (!UniqueKey(cache, address, &key)) {
                ERR_OutOfMemory(kModule, "HTDocument_new");
                return -1;
            }
            StringTable_remove(cache, existing);
            int added = StringTable_add(cache, key, nullptr, tag);
            free(key);
            if (added != 0) {
                // The table reported it; keep the document reachable under its address after all.
                StringTable_add(cache, address, nullptr, tag);
                return -1;
            }
        }
    }

    if (StringTable_count(cache) >= gPrefs.documentCacheSize) {
        for (int i = 0; i < StringTable_count(cache); ++i) {
            HTDocument *candidate = DocumentAt(cache, i);
            if (candidate && candidate != previous && candidate->window_references == 0) {
                FreeCached(window, i);
                break;
            }
        }
    }

    if (*address) return StringTable_add(cache, address, nullptr, reinterpret_cast<intptr_t>(d)) == 0 ? 0 : -1;
    char *key = nullptr;
    if (!UniqueKey(cache, "", &key)) {
        ERR_OutOfMemory(kModule, "HTDocument_new");
        return -1;
    }
    int added = StringTable_add(cache, key, nullptr, reinterpret_cast<intptr_t>(d));
    free(key);
    return added == 0 ? 0 : -1;
}

void DocWindow_detach(Plan *window) {
    HTDocument *d = window ? window->document : nullptr;
    if (!d) return;
    d->saved_scroll_x = window->scroll_x;
    d->saved_scroll_y = window->scroll_y;
    HTML_LayoutRect(window, &d->laid_out_rect);
    HTDocument_showControls(d, FORM_SW_HIDE);
    if (d->window_references > 0) d->window_references--;
    window->document = nullptr;
}

void DocWindow_attach(Plan *window, HTDocument *document) {
    if (!window || !document) return;
    if (window->document != document) DocWindow_detach(window);
    window->document = document;
    document->window_references++;
    window->scroll_x = document->saved_scroll_x;
    window->scroll_y = document->saved_scroll_y;
    HTDocument_showControls(document, FORM_SW_SHOW);
}
