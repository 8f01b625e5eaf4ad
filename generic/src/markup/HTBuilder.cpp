// HTBuilder.cpp — keeps the document layer's builder operations, with a stand-in that does
// nothing for each one missing, so the streams call them without testing.

#include "HTBuilder.h"

namespace {

// A stand-in for any operation: does nothing, answers zero or null.
template <typename F>
struct Nothing;
// Splits a function pointer type into result and parameters, so Call has exactly the slot's
// signature; any other type meets only the undefined primary template and does not compile.
template <typename R, typename... A>
struct Nothing<R (*)(A...)> {
    // R() is a null handle for create and is also valid where R is void, so one body serves every
    // operation.
    static R Call(A...) { return R(); }
};

// F is deduced from both arguments, so mismatched signatures fail to compile; swapping two alike,
// such as beginBold and endBold, would not be caught.
template <typename F>
void Take(F *slot, F given) {
    *slot = given ? given : &Nothing<F>::Call;
}

// A new operation needs its own Take line here: without one its slot stays null from h{} and the
// first call through it would crash.
HTBuilder_Hooks Fill(const HTBuilder_Hooks &given) {
    HTBuilder_Hooks h{};
    Take(&h.create, given.create);
    Take(&h.beginAppend, given.beginAppend);
    Take(&h.setStyle, given.setStyle);
    Take(&h.appendCharacter, given.appendCharacter);
    Take(&h.appendBlock, given.appendBlock);
    Take(&h.appendText, given.appendText);
    Take(&h.beginAnchor, given.beginAnchor);
    Take(&h.endAnchor, given.endAnchor);
    Take(&h.appendImage, given.appendImage);
    Take(&h.appendRule, given.appendRule);
    Take(&h.lineBreak, given.lineBreak);
    Take(&h.paragraph, given.paragraph);
    Take(&h.appendTab, given.appendTab);
    Take(&h.beginBold, given.beginBold);
    Take(&h.endBold, given.endBold);
    Take(&h.beginItalic, given.beginItalic);
    Take(&h.endItalic, given.endItalic);
    Take(&h.beginUnderline, given.beginUnderline);
    Take(&h.endUnderline, given.endUnderline);
    Take(&h.beginFixed, given.beginFixed);
    Take(&h.endFixed, given.endFixed);
    Take(&h.beginList, given.beginList);
    Take(&h.endList, given.endList);
    Take(&h.listItem, given.listItem);
    Take(&h.beginGlossary, given.beginGlossary);
    Take(&h.endGlossary, given.endGlossary);
    Take(&h.glossaryTerm, given.glossaryTerm);
    Take(&h.glossaryDefinition, given.glossaryDefinition);
    Take(&h.beginForm, given.beginForm);
    Take(&h.endForm, given.endForm);
    Take(&h.appendInput, given.appendInput);
    Take(&h.beginSelect, given.beginSelect);
    Take(&h.appendOption, given.appendOption);
    Take(&h.endSelect, given.endSelect);
    Take(&h.beginTextArea, given.beginTextArea);
    Take(&h.endTextArea, given.endTextArea);
    Take(&h.appendIndexPrompt, given.appendIndexPrompt);
    Take(&h.endAppend, given.endAppend);
    Take(&h.abort, given.abort);
    h.gifToInlineImage = given.gifToInlineImage;
    h.xbmToInlineImage = given.xbmToInlineImage;
    h.gifToPage = given.gifToPage;
    h.xbmToPage = given.xbmToPage;
    return h;
}

HTBuilder_Hooks g_hooks = Fill(HTBuilder_Hooks{});

}  // namespace

void HTBuilder_setHooks(const HTBuilder_Hooks *hooks) { g_hooks = Fill(hooks ? *hooks : HTBuilder_Hooks{}); }

// The reference is to g_hooks itself, so a later HTBuilder_setHooks shows through it, even for a
// document already begun.
const HTBuilder_Hooks &HTBuilder_hooks(void) { return g_hooks; }
