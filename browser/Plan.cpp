// Plan.cpp — the portable half of the document-window record: its creation with its three
// requests, an empty history and document cache, the window list, and the release of everything
// it owns.
//
// The window itself and the rest of closing belong to the shell; a Plan without a window (the
// tools, the tests) goes through the same code.

#include "Plan.h"

#include <cstdlib>

#include "ERR.h"
#include "HTAccess.h"
#include "HTInit.h"

namespace {

Plan *g_windows = nullptr;  // newest first

// A request with the library's conversions and the given output format; null when out of memory
// (reported by HTRequest_new).
HTRequest *NewRequest(HTFormat output) {
    HTRequest *request = HTRequest_new();
    if (!request) return nullptr;
    HTFormat_initRequest(request->conversions);
    request->output_format = output;
    return request;
}

void DeleteRequests(Plan *plan) {
    HTRequest_delete(plan->page_request);
    HTRequest_delete(plan->image_request);
    HTRequest_delete(plan->post_request);
    plan->page_request = plan->image_request = plan->post_request = nullptr;
}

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
        plan->page_request = NewRequest(WWW_PRESENT());
        plan->image_request = NewRequest(WWW_INLINE_IMAGE());
        plan->post_request = NewRequest(WWW_PRESENT());
        if (plan->post_request) {
            plan->post_request->method = METHOD_POST;
            plan->post_request->post_content_type = HTAtom_for("application/x-www-form-urlencoded");
        }
        // Every step reports its own failure.
        if (!plan->history || !plan->page_request || !plan->image_request || !plan->post_request ||
            StringTable_init(&plan->document_cache) != 0) {
            HTList_delete(plan->history);
            DeleteRequests(plan);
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
        DocWindow_detach(plan);
        DeleteRequests(plan);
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
