// Navigate.cpp — the document window's load routine, its history and the visited test.
//
// The window's cache is least-recently-used: a hit moves the entry to the newest end, and the
// builder evicts from the oldest end when a new document arrives. The history is a list with
// the newest entry first and an index into it; Back and Forward only move the index, and a
// new visit after Back drops the entries ahead of it.

#include "Navigate.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "DocWindow.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTDraw.h"
#include "HTForm.h"
#include "HTLayout.h"
#include "HTList.h"
#include "HTParse.h"
#include "ImageCache.h"
#include "Load.h"
#include "Plan.h"
#include "Prefs.h"
#include "StringTable.h"

namespace {

void SetTitle(Plan *window, const char *title) { DocWindow_hooks().setTitle(window, title && *title ? title : "Untitled"); }

void Invalidate(Plan *window) { DocWindow_hooks().invalidate(window); }

void ClearStatus() { DocWindow_hooks().clearStatus(); }

void RefreshPanel(Plan *window) { DocWindow_hooks().refreshPanel(window); }

const char *TitleOf(const HTDocument *document) {
    return document && document->anchor ? HTAnchor_title(document->anchor) : nullptr;
}

void RecordVisit(Plan *window, const char *address, const char *title) {
    HTML_HistoryAdd(window, address);
    const HTDraw_HistoryHooks &history = HTDraw_historyHooks();
    if (!history.recordVisit) return;
    // The global history keeps addresses without their passwords.
    char *stored = HTStripPassword(address);
    if (stored) history.recordVisit(stored, title ? title : "", time(nullptr));
    free(stored);
}

// The delay images load with: none when "Display Inline Images" is on, else they wait to be
// asked for.
int ImageDelay() { return gPrefs.displayInlineImages ? 0 : 1; }

// Gives back the shown document's pictures and fetches them again (reload images).
void ReloadImages(Plan *window) {
    HTDocument_unloadImages(window->document);
    if (!HTInterrupted) HTDocument_loadImages(window, ImageDelay());
    Invalidate(window);
}

bool SameRect(const HTRect &a, const HTRect &b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

int32_t ElementNamed(const HTDocument *document, const char *name) {
    return name && *name ? HTDocument_findName(document, name) : 0;
}

// The end every way through the load routine shares.
int CommonEnd(Plan *window, bool succeeded) {
    HTInterrupted = 0;
    if (window->document)
        window->document->has_delayed_images = HTDocument_hasDelayedImages(window->document);
    else
        SetTitle(window, nullptr);
    return succeeded && window->document ? 0 : -1;
}

// Shows a cached document again: no progress, nothing fetched, a layout at most.
int ShowCached(Plan *window, int index, HTDocument *cached, const char *fragment, int recordHistory,
               int reloadImages) {
    StringTable *cache = &window->document_cache;
    // To the newest end: removed and added again under the same key.
    std::string key = cached->anchor && cached->anchor->address ? cached->anchor->address : "";
    const char *stored = nullptr;
    if (StringTable_get(cache, index, &stored, nullptr, nullptr) == 0 && stored) key = stored;
    StringTable_remove(cache, index);
    if (StringTable_add(cache, key.c_str(), nullptr, reinterpret_cast<intptr_t>(cached)) != 0) {
        // Out of memory (reported): the document can no longer be kept, so it goes.
        if (window->document == cached) DocWindow_detach(window);
        HTDocument_free(window, cached);
        free(cached);
        Invalidate(window);
        RefreshPanel(window);
        return CommonEnd(window, false);
    }

    DocWindow_detach(window);
    DocWindow_attach(window, cached);
    if (reloadImages) ReloadImages(window);
    if (recordHistory) RecordVisit(window, key.c_str(), TitleOf(cached));
    SetTitle(window, TitleOf(cached));

    HTRect rect;
    HTML_LayoutRect(window, &rect);
    if (cached->needs_reformat || !SameRect(cached->laid_out_rect, rect) || HTDocument_needsReformat(cached)) {
        HTDocument_reformat(window, &rect);
    } else {
        HTDocument_refreshVisited(cached);
        cached->needs_reformat = 0;
    }
    HTDocument_scrollToElement(window, fragment ? ElementNamed(cached, fragment) : cached->first_visible);
    HTDocument_updateScrollBars(window);
    Invalidate(window);
    ClearStatus();
    RefreshPanel(window);
    return CommonEnd(window, true);
}

// Fetches the document and shows it; the load core reports a failure.
int Fetch(Plan *window, HTDocAnchor *anchor, const char *fragment, int recordHistory, int usePost,
          int forceReload, int reloadImages) {
    unsigned flags = (usePost ? unsigned(LOAD_USE_POST) : 0u) | (forceReload ? unsigned(LOAD_FORCE_RELOAD) : 0u);
    int outcome = Load_Document(window, anchor, flags);
    if (outcome == LOAD_FAILED) {
        // The arriving page may have been shown with its own scroll ranges.
        HTDocument_updateScrollBars(window);
        Invalidate(window);
        ClearStatus();
        RefreshPanel(window);
        return CommonEnd(window, false);
    }

    HTDocument *shown = window->document;
    if (outcome == LOAD_SHOWN) {
        // A redirection has moved the anchor to where the document came from.
        if (recordHistory && shown && shown->anchor && shown->anchor->address)
            RecordVisit(window, shown->anchor->address, TitleOf(shown));
        if (shown) {
            if (reloadImages) HTDocument_unloadImages(shown);
            if (!HTInterrupted) HTDocument_loadImages(window, ImageDelay());
            HTDocument_showControls(shown, FORM_SW_SHOW);
        }
    }
    window->loading = 0;

    if (shown) {
        SetTitle(window, TitleOf(shown));
        HTRect rect;
        HTML_LayoutRect(window, &rect);
        HTDocument_reformat(window, &rect);
        Invalidate(window);
        ClearStatus();
        RefreshPanel(window);
        if (outcome == LOAD_SHOWN) {
            if (fragment) {
                HTDocument_updateScrollBars(window);
                HTDocument_scrollToElement(window, ElementNamed(shown, fragment));
            } else {
                window->scroll_x = window->scroll_y = 0;
                HTDocument_updateScrollBars(window);
            }
        } else {
            // The content went to disk or a viewer: the page shown stays where it was.
            HTDocument_updateScrollBars(window);
        }
    } else {
        Invalidate(window);
        ClearStatus();
        RefreshPanel(window);
    }
    return CommonEnd(window, true);
}

}  // namespace

int HTML_LoadAddress(Plan *window, const char *address, int recordHistory, int usePost, int forceReload,
                     int reloadImages) {
    HTInterrupted = 0;
    if (!address || !*address) {
        ERR_Report(ERR_NO_URL, nullptr, nullptr);
        return -1;
    }
    if (!window) return -1;

    if (address[0] == '#') {
        if (!window->document) return -1;
        HTDocument_scrollToElement(window, ElementNamed(window->document, address + 1));
        return CommonEnd(window, true);
    }

    // A longer address would be cut into another one: refused rather than loaded wrongly.
    char normalized[LOAD_ADDRESS_SIZE];
    if (strlen(address) >= sizeof normalized) {
        char shown[LOAD_ADDRESS_SIZE];
        HTMaskPasswordInto(shown, sizeof shown, address);
        ERR_Report(ERR_LOAD_FAILED, shown, nullptr);
        return CommonEnd(window, false);
    }
    HTBoundedCopy(normalized, sizeof normalized, address);
    HTML_NormalizeAddress(normalized, sizeof normalized);
    HTAnchor *found = HTAnchor_findAddress(normalized);
    HTDocAnchor *anchor = found ? HTAnchor_parent(found) : nullptr;
    if (!anchor || !anchor->address) return CommonEnd(window, false);  // out of memory, reported
    std::string fragmentName;
    if (!HTAnchor_isDocument(found) && static_cast<HTSubAnchor *>(found)->tag)
        fragmentName = static_cast<HTSubAnchor *>(found)->tag;
    const char *fragment = fragmentName.empty() ? nullptr : fragmentName.c_str();

    HTDocument *shown = window->document;
    if (shown && !forceReload && shown->anchor && shown->anchor->address &&
        strcmp(anchor->address, shown->anchor->address) == 0) {
        // The page shown: only scroll (and fetch its images again when asked to).
        if (reloadImages) ReloadImages(window);
        HTDocument_scrollToElement(window, ElementNamed(shown, fragment));
        return CommonEnd(window, true);
    }

    if (!forceReload) {
        intptr_t tag = 0;
        int index = StringTable_find(&window->document_cache, anchor->address, nullptr, &tag);
        if (index >= 0 && tag)
            return ShowCached(window, index, reinterpret_cast<HTDocument *>(tag), fragment, recordHistory,
                              reloadImages);
    }
    return Fetch(window, anchor, fragment, recordHistory, usePost, forceReload, reloadImages);
}

void HTML_HistoryAdd(Plan *window, const char *address) {
    if (!window || !window->history || !address) return;
    for (int32_t i = 0; i < window->history_index; ++i) {
        void *newer = HTList_objectAt(window->history, 0);
        if (!newer) break;
        HTList_removeObject(window->history, newer);
        free(newer);
    }
    const char *newest = static_cast<const char *>(HTList_objectAt(window->history, 0));
    if (!newest || strcmp(newest, address) != 0) {
        size_t n = strlen(address) + 1;
        char *copy = static_cast<char *>(malloc(n));
        if (!copy) {
            ERR_OutOfMemory("HTML", "HTML_HistoryAdd");
            window->history_index = newest ? 0 : -1;
            return;
        }
        memcpy(copy, address, n);
        HTList_addObject(window->history, copy);
    }
    window->history_index = 0;
}

int Navigate_CanGoBack(const Plan *window) {
    return window && window->history_index + 1 < HTList_count(window->history);
}

int Navigate_CanGoForward(const Plan *window) { return window && window->history_index > 0; }

int Navigate_HistoryGo(Plan *window, int step) {
    if (!window || (step > 0 && !Navigate_CanGoBack(window)) || (step < 0 && !Navigate_CanGoForward(window)) || step == 0)
        return NAVIGATE_NO_HISTORY_ENTRY;
    int32_t before = window->history_index;
    window->history_index = before + step;
    const char *entry = static_cast<const char *>(HTList_objectAt(window->history, window->history_index));
    std::string address = entry ? entry : "";
    int result = HTML_LoadAddress(window, address.c_str(), 0, 0, 0, 0);
    if (result < 0) {
        window->history_index = before;
        RefreshPanel(window);
    }
    return result;
}

int Navigate_Reload(Plan *window) {
    if (!window) return -1;
    std::string address;
    if (window->document && window->document->anchor && window->document->anchor->address)
        address = window->document->anchor->address;
    else if (const char *entry = static_cast<const char *>(HTList_objectAt(window->history, window->history_index)))
        address = entry;
    return HTML_LoadAddress(window, address.c_str(), 0, 0, 1, 1);
}

int Navigate_VisitedWithin(time_t visit, time_t now, int32_t horizon) {
    if (horizon <= 0) return 0;
    struct tm local{};
    auto day = [&local](time_t t, int64_t *number) {
        const struct tm *calendar = localtime(&t);
        if (!calendar) return false;
        local = *calendar;
        *number = 365 * int64_t(local.tm_year) + local.tm_yday;
        return true;
    };
    int64_t visited = 0, today = 0;
    if (!day(visit, &visited) || !day(now, &today)) return 0;
    int64_t age = today - visited;
    return age >= 0 && age <= int64_t(horizon) - 1;
}

int HTML_IsVisited(HTDocument *document, int32_t element) {
    if (gPrefs.anchorVisitationHorizon <= 0) return 0;
    if (!document || element < 0 || element >= document->count) return 0;
    const HTElement &e = document->elements[element];
    if (e.is_map) return 0;
    std::string href(HTElement_href(document, &e), e.href_length);
    if (!href.empty() && href[0] == '#') return 1;
    size_t hash = href.rfind('#');
    if (hash != std::string::npos) href.erase(hash);
    time_t when = 0;
    const HTDraw_HistoryHooks &history = HTDraw_historyHooks();
    if (!history.lastVisit || !history.lastVisit(href.c_str(), &when)) return 0;
    return Navigate_VisitedWithin(when, time(nullptr), gPrefs.anchorVisitationHorizon);
}

int32_t Navigate_ScrollTarget(int32_t current, int code, int32_t thumb, int32_t clientExtent, int32_t range) {
    int64_t h = int64_t(clientExtent) + 1;
    int64_t line = h / 8, page = h - h / 8;
    int64_t target;
    switch (code) {
    case NAVIGATE_SB_LINEUP: target = int64_t(current) - line; break;
    case NAVIGATE_SB_LINEDOWN: target = int64_t(current) + line; break;
    case NAVIGATE_SB_PAGEUP: target = int64_t(current) - page; break;
    case NAVIGATE_SB_PAGEDOWN: target = int64_t(current) + page; break;
    case NAVIGATE_SB_THUMBPOSITION:
    case NAVIGATE_SB_THUMBTRACK: target = thumb; break;
    case NAVIGATE_SB_TOP: target = 0; break;
    case NAVIGATE_SB_BOTTOM: target = range; break;
    default: return current;
    }
    if (target > range) target = range;
    if (target < 0) target = 0;
    return int32_t(target);
}
