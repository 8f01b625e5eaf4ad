// DocWindow.cpp — the window group of the front-end table, with a stand-in for every entry the
// program leaves out, so that no caller has to test an entry before calling it.

#include "DocWindow.h"

namespace {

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
