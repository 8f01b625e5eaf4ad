// HTForm.cpp — the seam to the platform's form controls.
//
// The builder fills the FormControl records; everything that needs a real window goes through
// the forms group of the front-end table, so without it the forms of a document are data only.

#include "HTForm.h"

#include "HTDocument.h"

namespace {

FormControl_Hooks g_hooks{};

}  // namespace

void FormControl_setHooks(const FormControl_Hooks *hooks) { g_hooks = hooks ? *hooks : FormControl_Hooks{}; }

const FormControl_Hooks &FormControl_hooks(void) { return g_hooks; }

void HTDocument_showControls(HTDocument *document, int show) {
    if (!document || !g_hooks.show) return;
    for (int32_t i = 0; i < document->count; ++i) {
        const FormControl *c = document->elements[i].control;
        if (c && c->window) g_hooks.show(c->window, show);
    }
}
