// Plan.cpp — the portable half of the document-window record: its creation with an empty
// history and document cache, the window list, the release of everything it owns, and the
// layout rectangle.
//
// The window itself, its requests and the rest of closing belong to the shell; a Plan without
// a window (the tools, the tests) goes through the same code.

#include "Plan.h"

#include <cstdlib>

#include "ERR.h"

namespace {

Plan *g_windows = nullptr;  // newest first
void (*g_layoutRectHook)(Plan *window, HTRect *rect) = nullptr;

}  // namespace

Plan *Plan_new(int kind) {
    auto *plan = static_cast<Plan *>(calloc(1, sizeof(Plan)));
    if (!plan) {
        ERR_OutOfMemory("Plan", "Plan_new");
        return nullptr;
    }
    if (kind == PLAN_KIND_HTML) {
        plan->kind = PLAN_KIND_HTML;
        plan->history = HTList_new();
        if (!plan->history || StringTable_init(&plan->document_cache) != 0) {  // both report
            HTList_delete(plan->history);
            free(plan);
            return nullptr;
        }
    }
    plan->next = g_windows;
    g_windows = plan;
    return plan;
}

Plan *Plan_first(void) { return g_windows; }

void Plan_free(Plan *plan) {
    if (!plan) return;
    for (Plan **p = &g_windows; *p; p = &(*p)->next) {
        if (*p == plan) {
            *p = plan->next;
            break;
        }
    }
    if (plan->kind == PLAN_KIND_HTML) {
        HTDocument_detach(plan);
        HTList *cursor = plan->history;
        while (void *address = HTList_nextObject(cursor)) free(address);
        HTList_delete(plan->history);
        for (int i = 0; i < StringTable_count(&plan->document_cache); ++i) {
            intptr_t tag = 0;
            StringTable_get(&plan->document_cache, i, nullptr, nullptr, &tag);
            auto *document = reinterpret_cast<HTDocument *>(tag);
            HTDocument_free(plan, document);
            free(document);
        }
        StringTable_release(&plan->document_cache);
    }
    free(plan);
}

void HTML_LayoutRect(Plan *window, HTRect *rect) {
    if (!rect) return;
    *rect = HTRect{0, 0, 0, 0};
    if (window && g_layoutRectHook) g_layoutRectHook(window, rect);
}

void HTML_SetLayoutRectHook(void (*hook)(Plan *window, HTRect *rect)) { g_layoutRectHook = hook; }
