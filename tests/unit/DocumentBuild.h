// DocumentBuild.h — builds documents through the builder operations for the document tests,
// and spells a document out as a line of element tokens.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../common/TestFrontEnd.h"
#include "ByteBuffer.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTForm.h"
#include "Plan.h"
#include "Prefs.h"
#include "StyleSheet.h"

using Steps = std::function<void(HTDocHandle)>;

// A document window record without a window.
struct Window {
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    Window() = default;
    ~Window() { Plan_free(plan); }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
    operator Plan *() const { return plan; }
};

inline HTDocAnchor *AnchorOf(const char *address) { return HTAnchor_parent(HTAnchor_findAddress(address)); }

// Starts a document in window under address, as the window does before a load.
inline HTDocHandle Begin(Plan *window, const char *address) {
    HTDocument_clearCompleted();
    HTDocument_setTarget(window, address, ByteBuffer_new());
    HTDocHandle h = HTDocument_new(AnchorOf(address), nullptr);
    HTDocument_beginAppend(h);
    return h;
}

// Runs steps on a new document and ends it; the completed document, or null.
inline HTDocument *Build(Plan *window, const char *address, const Steps &steps) {
    HTDocHandle h = Begin(window, address);
    steps(h);
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    return HTDocument_completed();
}

// Feeds bytes one at a time, as the streams do.
inline void Chars(HTDocHandle h, const std::string &bytes) {
    for (char c : bytes) HTDocument_appendCharacter(h, c);
}

inline std::string TextOf(const HTDocument *d, const HTElement &e) {
    return std::string(HTElement_text(d, &e), e.text_length);
}
inline std::string HrefOf(const HTDocument *d, const HTElement &e) {
    return std::string(HTElement_href(d, &e), e.href_length);
}
inline std::string NameOf(const HTDocument *d, const HTElement &e) {
    return e.name_offset < 0 ? std::string() : std::string(HTElement_name(d, &e), e.name_length);
}

// The elements in list order: [text] for runs, otherwise a short token per kind.
inline std::string Describe(const HTDocument *d) {
    std::string out;
    if (!d || d->count == 0) return out;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (!out.empty()) out += ' ';
        switch (e.kind) {
        case ELEMENT_TEXT: out += "[" + TextOf(d, e) + "]"; break;
        case ELEMENT_IMAGE: out += "IMG"; break;
        case ELEMENT_VSPACE: out += "VS" + std::to_string(e.space_count); break;
        case ELEMENT_RULE: out += "HR"; break;
        case ELEMENT_BREAK: out += "BR"; break;
        case ELEMENT_LIST_BEGIN: out += "LB"; break;
        case ELEMENT_LIST_END: out += "LE"; break;
        case ELEMENT_DEF_BEGIN: out += "DB"; break;
        case ELEMENT_DEF_END: out += "DE"; break;
        case ELEMENT_FORM_BEGIN: out += "FB"; break;
        case ELEMENT_FORM_END: out += "FE"; break;
        case ELEMENT_TAB: out += "TAB"; break;
        case ELEMENT_ITEM_BEGIN: out += "IB"; break;
        case ELEMENT_ITEM_END: out += "IE"; break;
        default: out += "F" + std::to_string(e.kind); break;
        }
    }
    return out;
}

// Every document test starts from the default settings, no sheets, no hooks and no anchors.
class DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Prefs_SetDefaults();
        StyleSheet_freeAll();
        TestFrontEnd_change([](FrontEnd &t) {
            t.images = ImageView_Hooks{};
            t.forms = FormControl_Hooks{};
            t.window.layoutRect = nullptr;
        });
        HTDocument_setTarget(nullptr, nullptr, nullptr);
        HTDocument_clearCompleted();
        HTAnchor_deleteAll();
    }
};
