// FrontEnd.cpp — checks a program's front-end table and hands each group to the layer that
// declared it.
//
// A refused table changes nothing, so a program keeps answering through the table it had (or
// the layers' defaults before the first); the report of the refusal goes through that table.

#include "FrontEnd.h"

#include "HTDocument.h"

namespace {

FrontEnd g_current{};

// One required entry: its name, and whether the table has it (for a pair, whether the table
// has it or does not need it).
struct Requirement {
    const char *name;
    bool (*met)(const FrontEnd &t);
};

const Requirement kRequired[] = {
    {"errors.showBox", [](const FrontEnd &t) { return t.errors.showBox != nullptr; }},
    {"questions.alert", [](const FrontEnd &t) { return t.questions.alert != nullptr; }},
    {"questions.confirm", [](const FrontEnd &t) { return t.questions.confirm != nullptr; }},
    {"questions.prompt", [](const FrontEnd &t) { return t.questions.prompt != nullptr; }},
    {"questions.prompt_password", [](const FrontEnd &t) { return t.questions.prompt_password != nullptr; }},
    {"fonts.destroy", [](const FrontEnd &t) { return !t.fonts.create || t.fonts.destroy; }},
    {"fonts.closeMeasurer", [](const FrontEnd &t) { return !t.fonts.openMeasurer || t.fonts.closeMeasurer; }},
    {"images.reference", [](const FrontEnd &t) { return !t.images.get || t.images.reference; }},
    {"forms.show", [](const FrontEnd &t) { return !t.forms.create || t.forms.show; }},
    {"forms.destroy", [](const FrontEnd &t) { return !t.forms.create || t.forms.destroy; }},
    {"forms.getText", [](const FrontEnd &t) { return !t.forms.create || t.forms.getText; }},
    {"forms.setText", [](const FrontEnd &t) { return !t.forms.create || t.forms.setText; }},
    {"forms.getCheck", [](const FrontEnd &t) { return !t.forms.create || t.forms.getCheck; }},
    {"forms.setCheck", [](const FrontEnd &t) { return !t.forms.create || t.forms.setCheck; }},
    {"forms.isSelected", [](const FrontEnd &t) { return !t.forms.create || t.forms.isSelected; }},
    {"forms.setSelected", [](const FrontEnd &t) { return !t.forms.create || t.forms.setSelected; }},
    {"printing.printAbort", [](const FrontEnd &t) { return !t.printing.printing || t.printing.printAbort; }},
};

}  // namespace

const char *FrontEnd_missing(const FrontEnd *table) {
    if (!table) return kRequired[0].name;
    for (const Requirement &r : kRequired)
        if (!r.met(*table)) return r.name;
    return nullptr;
}

int FrontEnd_register(const FrontEnd *table) {
    if (const char *missing = FrontEnd_missing(table)) {
        ERR_Internal(0, ERR_ID_OWN_FORMAT, "The front-end table lacks %s.", missing);
        return -1;
    }
    g_current = *table;
    // Every program builds documents the same way: the library's streams reach the document
    // layer's builder (HTBuilder.h), which is no program's to choose.
    HTBuilder_Hooks builder = HTDocument_builderHooks();
    HTBuilder_setHooks(&builder);
    ERR_setHooks(&table->errors);
    HTUserInterface_setHooks(&table->questions);
    WAIT_setHooks(&table->progress);
    DocWindow_setHooks(&table->window);
    StyleSheet_setFontHooks(&table->fonts);
    ImageView_setHooks(&table->images);
    FormControl_setHooks(&table->forms);
    HTDraw_setHistoryHooks(&table->history);
    HTFWriter_setHooks(&table->files);
    WAIT_setPrintHooks(&table->printing);
    return 0;
}

FrontEnd FrontEnd_unattended(void) {
    FrontEnd table{};
    table.errors = ERR_defaultHooks();
    table.questions = HTUserInterface_defaults();
    return table;
}

const FrontEnd *FrontEnd_current(void) { return &g_current; }
