// Form fields as the builder records them: kinds, names, values, sizes, option lists, text-area
// text, the form each field belongs to, and the control hooks the platform plugs in.
#include "HTForm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "DocumentBuild.h"
#include "HTAccess.h"

namespace {

// Also the address that an empty ACTION must resolve to.
const char kPage[] = "http://h/form.html";

class HTFormTest : public DocumentTest {};

// Strings lie in the document's text as an offset and a length, with no reliance on a terminator.
// Both are 32 bits wide, so a string of 70000 bytes can be read back whole.
std::string Str(const HTDocument *d, uint32_t offset, uint32_t length) { return std::string(d->text + offset, length); }
// Reads the value through the control, which keeps it in full, whereas TextOf goes through the
// element, whose length stops at 65535.
std::string ValueOf(const HTDocument *d, const FormControl *c) { return Str(d, c->value_offset, c->value_length); }

// An INPUT with only the attributes the cases use.
void Input(HTDocHandle h, const char *type, const char *name, const char *value, const char *size = nullptr,
           int checked = 0, const char *maxlength = nullptr) {
    // The order differs from that of Input: name, size, type, value, maxlength. The strings share
    // one type, so a swapped pair would still compile.
    HTDocument_appendInput(h, checked, 0, nullptr, nullptr, name, size, type, value, maxlength, nullptr, nullptr);
}

}  // namespace

// Each row builds one INPUT inside a form of its own, in a fresh window, so that indexes and
// control identifiers start anew for every case.
TEST_F(HTFormTest, InputsBecomeFieldsOfTheirKind) {
    struct Case {
        const char *type, *name, *value, *size, *maxlength;
        int checked;
        int kind;
        const char *text;  // element text and initial value
        int columns, rows, multi_line, max_length, initial_check;
        const char *caption;
        bool window;
    };
    // SIZE is "columns,rows": "40,3" gives 40 by 3 and makes the field multi-line. With "x,3" the
    // columns cannot be read, the rows are dropped too, and the field falls back to 20 by 1. Too
    // many columns are capped at FORM_SIZE_MAX, and a password keeps a single row whatever is
    // asked. A negative MAXLENGTH becomes -1, the same as none. A missing or unknown TYPE makes a
    // text field, and a checkbox without a VALUE gets "on".
    const Case cases[] = {
        {nullptr, "q", "v", nullptr, nullptr, 0, ELEMENT_TEXT_FIELD, "v", 20, 1, 0, -1, 0, "", true},
        {"TEXT", "q", nullptr, "30", "8", 0, ELEMENT_TEXT_FIELD, "", 30, 1, 0, 8, 0, "", true},
        {"text", "q", "", "40,3", nullptr, 0, ELEMENT_TEXT_FIELD, "", 40, 3, 1, -1, 0, "", true},
        {"text", "q", "", "x,3", nullptr, 0, ELEMENT_TEXT_FIELD, "", 20, 1, 0, -1, 0, "", true},
        {"text", "q", "", "999999,2", nullptr, 0, ELEMENT_TEXT_FIELD, "", FORM_SIZE_MAX, 2, 1, -1, 0, "", true},
        {"bogus", "q", "w", nullptr, nullptr, 0, ELEMENT_TEXT_FIELD, "w", 20, 1, 0, -1, 0, "", true},
        {"Password", "p", "secret", "12,4", "-3", 0, ELEMENT_PASSWORD, "secret", 12, 1, 0, -1, 0, "", true},
        {"checkbox", "c", nullptr, nullptr, nullptr, 1, ELEMENT_CHECKBOX, "on", 0, 0, 0, -1, 1, "", true},
        {"checkbox", "c", "yes", nullptr, nullptr, 0, ELEMENT_CHECKBOX, "yes", 0, 0, 0, -1, 0, "", true},
        {"radio", "r", nullptr, nullptr, nullptr, 1, ELEMENT_RADIO, "", 0, 0, 0, -1, 1, "", true},
        {"submit", nullptr, nullptr, nullptr, nullptr, 0, ELEMENT_SUBMIT, "", 0, 0, 0, -1, 0, "Submit", true},
        {"reset", nullptr, "Clear", nullptr, nullptr, 0, ELEMENT_RESET, "", 0, 0, 0, -1, 0, "Clear", true},
        {"hidden", "h", "x y", nullptr, nullptr, 0, ELEMENT_HIDDEN, "x y", 0, 0, 0, -1, 0, "", false},
        {"hidden", "h", nullptr, nullptr, nullptr, 0, ELEMENT_HIDDEN, "", 0, 0, 0, -1, 0, "", false},
    };
    for (const Case &c : cases) {
        std::string what = std::string(c.type ? c.type : "(none)") + " " + (c.size ? c.size : "");
        Window w;
        HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
            HTDocument_beginForm(h, nullptr, nullptr);
            Input(h, c.type, c.name, c.value, c.size, c.checked, c.maxlength);
            HTDocument_endForm(h);
        });
        // Describe lists the elements in order: form begin, the field as F and its kind number,
        // form end. The field is therefore elements[1].
        ASSERT_EQ("FB F" + std::to_string(c.kind) + " FE", Describe(d)) << what;
        const HTElement &e = d->elements[1];
        const FormControl *control = e.control;
        ASSERT_NE(nullptr, control) << what;
        // The form is given as the index of its begin element, here 0.
        EXPECT_EQ(0, control->form) << what;
        EXPECT_EQ(c.text, TextOf(d, e)) << what;
        // For the two buttons the VALUE is expected in the caption, as "Clear" is, while the
        // element text stays empty; c.text therefore says nothing about their value.
        if (c.kind != ELEMENT_SUBMIT && c.kind != ELEMENT_RESET) {
            EXPECT_EQ(c.text, ValueOf(d, control)) << what;
        }
        EXPECT_EQ(c.name ? c.name : "", NameOf(d, e)) << what;
        // Only the sign matters: an actual offset depends on what precedes it in the text, and a
        // negative one means that there is no name.
        EXPECT_EQ(c.name ? 0 : -1, e.name_offset < 0 ? -1 : 0) << what;
        EXPECT_EQ(c.name ? 1 : 0, control->has_name) << what;
        EXPECT_EQ(c.name ? c.name : "", Str(d, control->name_offset, control->name_length)) << what;
        // This flag belongs to the element and stays false even for a named field; the field's own
        // name is flagged in the control.
        EXPECT_FALSE(e.has_name) << what;
        EXPECT_EQ(c.columns, control->columns) << what;
        EXPECT_EQ(c.rows, control->rows) << what;
        EXPECT_EQ(c.multi_line, control->multi_line) << what;
        EXPECT_EQ(c.max_length, control->max_length) << what;
        EXPECT_EQ(c.initial_check, control->initial_check) << what;
        EXPECT_EQ(c.caption, Str(d, control->caption_offset, control->caption_length)) << what;
        // Identifiers start at 8192. A hidden field has no window and so gets 0.
        EXPECT_EQ(c.window ? 8192 : 0, control->id) << what;
        // This test plugs in no create hook, so a field can have an identifier and still no
        // window.
        EXPECT_EQ(nullptr, control->window) << what;
    }
}

TEST_F(HTFormTest, FormsKeepTheirActionMethodAndFields) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Input(h, "text", "before", nullptr);  // outside any form of this document
        HTDocument_beginForm(h, "http://h/cgi", "Post");
        Input(h, "text", "a", nullptr);
        HTDocument_endForm(h);
        HTDocument_beginForm(h, "", "put");
        Input(h, "submit", nullptr, nullptr);
        HTDocument_endForm(h);
        Input(h, "text", "after", nullptr);  // belongs to the last form seen
    });
    // The begin elements stand at 1 and 4, the indexes that the fields below must carry.
    ASSERT_EQ("F9 FB F9 FE FB F13 FE F9", Describe(d));
    const HTElement *e = d->elements;
    // No form had begun yet, which is marked by -1, since 0 is a valid index.
    EXPECT_EQ(-1, e[0].control->form);
    EXPECT_EQ("http://h/cgi", HrefOf(d, e[1]));
    EXPECT_EQ(METHOD_POST, e[1].form_method);
    EXPECT_EQ(1, e[2].control->form);
    EXPECT_EQ(kPage, HrefOf(d, e[4])) << "an empty ACTION means the document itself";
    // "put" is not a method known here, so it falls back to GET, while "Post" above is accepted in
    // mixed case.
    EXPECT_EQ(METHOD_GET, e[4].form_method);
    EXPECT_EQ(4, e[5].control->form);
    EXPECT_EQ(4, e[7].control->form);
    // Control identifiers go up by one per control window, in document order.
    EXPECT_EQ(8192, e[0].control->id);
    EXPECT_EQ(8193, e[2].control->id);
    EXPECT_EQ(8194, e[5].control->id);
    EXPECT_EQ(8195, e[7].control->id);
    EXPECT_EQ(8196, d->next_control_id);

    // A new document does not see the forms of the last one.
    HTDocument *next = Build(w, "http://h/next", [](HTDocHandle h) { Input(h, "text", "x", nullptr); });
    // The new document has a single element, so a form index of 4 kept from the last one would
    // point past its end.
    EXPECT_EQ(-1, next->elements[0].control->form);
}

TEST_F(HTFormTest, SelectCollectsOptionsAndMakesNoElementsInside) {
    struct Case {
        const char *what;
        int multiple;
        const char *size;
        Steps options;
        int kind, rows;
        const char *text;  // element text: the label of the last option marked SELECTED
        std::vector<std::string> labels, values;
        std::vector<int> selected;
    };
    // A list with neither MULTIPLE nor more than one row is a dropdown; SIZE "3" makes it a list
    // box and MULTIPLE a multi-select one, with 4 rows by default. When no option is marked, a
    // single-choice list selects its first one but leaves the element text empty. The text is
    // empty for the multiple list as well, although both its options are selected.
    const Case cases[] = {
        {"none selected: the first is", 0, nullptr,
         [](HTDocHandle h) {
             // A missing VALUE, like an empty one, is replaced by the label. Labels lose the
             // blanks at their ends and the line breaks inside: "Th\nree \t" becomes "Three", for
             // the value too.
             HTDocument_appendOption(h, 0, nullptr);
             Chars(h, "\n  One  \r\n");
             HTDocument_appendOption(h, 0, "2");
             Chars(h, "Two");
             HTDocument_appendOption(h, 0, "");
             Chars(h, "Th\nree \t");
         },
         ELEMENT_DROPDOWN, 1, "", {"One", "Two", "Three"}, {"One", "2", "Three"}, {1, 0, 0}},
        {"the second selected", 0, "3",
         [](HTDocHandle h) {
             HTDocument_appendOption(h, 0, nullptr);
             Chars(h, "a");
             HTDocument_appendOption(h, 1, nullptr);
             Chars(h, "b c");
             HTDocument_appendOption(h, 0, nullptr);
             Chars(h, "d");
         },
         ELEMENT_LISTBOX, 3, "b c", {"a", "b c", "d"}, {"a", "b c", "d"}, {0, 1, 0}},
        {"multiple, labels without text dropped, markup inside ignored", 1, nullptr,
         [](HTDocHandle h) {
             // The label is nothing but blanks, so the whole option goes, its value "v" and its
             // selection included.
             HTDocument_appendOption(h, 1, "v");
             Chars(h, " \r\n ");
             HTDocument_appendOption(h, 1, nullptr);
             // None of these calls may add an element or end the option: the "x" that follows must
             // still become its label.
             HTDocument_beginBold(h);
             HTDocument_lineBreak(h);
             HTDocument_appendRule(h);
             Chars(h, "x");
             HTDocument_appendOption(h, 1, nullptr);
             Chars(h, "y");
         },
         ELEMENT_MULTI_LISTBOX, 4, "", {"x", "y"}, {"x", "y"}, {1, 1}},
        {"no options", 0, "1", [](HTDocHandle) {}, ELEMENT_DROPDOWN, 1, "", {}, {}, {}},
    };
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
            HTDocument_beginSelect(h, "s", c.multiple, c.size);
            // Blanks before the first option must become neither an option nor text of the
            // document.
            Chars(h, "   ");
            c.options(h);
            HTDocument_endSelect(h);
            // Shows that characters go to the document again once the list has ended.
            Chars(h, "after");
        });
        ASSERT_EQ("F" + std::to_string(c.kind) + " [after]", Describe(d)) << c.what;
        const HTElement &e = d->elements[0];
        const FormControl *control = e.control;
        EXPECT_EQ("s", NameOf(d, e)) << c.what;
        EXPECT_EQ(c.rows, control->rows) << c.what;
        EXPECT_EQ(c.text, TextOf(d, e)) << c.what;
        std::vector<std::string> labels, values;
        std::vector<int> selected;
        for (int i = 0; i < control->option_count; ++i) {
            const FormOption &o = control->options[i];
            labels.push_back(Str(d, o.label_offset, o.label_length));
            values.push_back(Str(d, o.value_offset, o.value_length));
            selected.push_back(o.selected);
        }
        EXPECT_EQ(c.labels, labels) << c.what;
        EXPECT_EQ(c.values, values) << c.what;
        EXPECT_EQ(c.selected, selected) << c.what;
        // The bold begun inside one of the lists must not mark the field itself.
        EXPECT_EQ(0, e.format) << c.what;
    }
}

// Neither list is ended explicitly: the first is closed by the start of the second, the second by
// the end of the document. Each must keep its own option, with "a" and "b" not run together.
TEST_F(HTFormTest, ASelectLeftOpenStillKeepsItsOptions) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginSelect(h, "s", 0, nullptr);
        HTDocument_appendOption(h, 0, nullptr);
        Chars(h, "a");
        HTDocument_beginSelect(h, "t", 0, nullptr);  // a second one ends the first
        HTDocument_appendOption(h, 1, nullptr);
        Chars(h, "b");
    });
    ASSERT_EQ("F15 F15", Describe(d));
    ASSERT_EQ(1, d->elements[0].control->option_count);
    ASSERT_EQ(1, d->elements[1].control->option_count);
    // "b" was marked SELECTED, so it is also the element text.
    EXPECT_EQ("b", TextOf(d, d->elements[1]));
}

TEST_F(HTFormTest, TextAreasCollectTheirTextWithCrLfLineEnds) {
    struct Case {
        const char *cols, *rows, *text, *want;
        int columns, row_count;
    };
    // "\n", "\r\n" and a lone "\r" each become one "\r\n", so "c\n\nd" keeps its blank line as two
    // of them. Unlike option labels, the text keeps its blanks and tabs, at the ends as well. A
    // size that is missing or cannot be read falls back to 40 columns or 4 rows, each on its own:
    // COLS "x" with ROWS "2" gives 40 by 2.
    const Case cases[] = {
        {nullptr, nullptr, "", "", 40, 4},
        {"60", "10", "a\nb", "a\r\nb", 60, 10},
        {nullptr, nullptr, "a\r\nb\rc\n\nd", "a\r\nb\r\nc\r\n\r\nd", 40, 4},
        {"x", "2", "  two  spaces\tand a tab ", "  two  spaces\tand a tab ", 40, 2},
    };
    for (const Case &c : cases) {
        Window w;
        HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
            HTDocument_beginTextArea(h, c.cols, "t", c.rows);
            Chars(h, c.text);
            HTDocument_endTextArea(h);
        });
        ASSERT_EQ("F17", Describe(d)) << c.text;
        const HTElement &e = d->elements[0];
        EXPECT_EQ(c.want, TextOf(d, e)) << c.text;
        EXPECT_EQ(c.want, ValueOf(d, e.control)) << c.text;
        EXPECT_EQ(1, e.control->multi_line);
        EXPECT_EQ(c.columns, e.control->columns) << c.text;
        EXPECT_EQ(c.row_count, e.control->rows) << c.text;
    }
}

TEST_F(HTFormTest, LongNamesAndValuesAreKeptWholeInTheControl) {
    const std::string value(70000, 'v');
    const std::string name(70000, 'n');
    // One piece fits within 65535 but two do not: together they make 80000, so the limit is
    // crossed between two calls while the text is being collected.
    const std::string area(40000, 'a');
    const std::string action = "http://h/" + std::string(70000, 'x');
    Window w;
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        Input(h, "hidden", name.c_str(), value.c_str());
        HTDocument_beginTextArea(h, nullptr, "t", nullptr);
        Chars(h, area);
        Chars(h, area);
        HTDocument_endTextArea(h);
        // An ACTION the element cannot hold: its fields belong to no form rather than another.
        HTDocument_beginForm(h, action.c_str(), "post");
        Input(h, "text", "q", nullptr);
        HTDocument_endForm(h);
    });
    ASSERT_EQ("F23 F17 FB F9 FE", Describe(d));
    const FormControl *hidden = d->elements[0].control;
    EXPECT_EQ(value, ValueOf(d, hidden));
    // The element's text is cut at 65535, the highest length it can hold, while the control keeps
    // all 70000 bytes.
    EXPECT_EQ(65535, d->elements[0].text_length);
    EXPECT_EQ(1, hidden->has_name);
    EXPECT_EQ(name, Str(d, hidden->name_offset, hidden->name_length));
    EXPECT_EQ(-1, d->elements[0].name_offset) << "the element cannot hold the name";
    EXPECT_EQ(area + area, ValueOf(d, d->elements[1].control));
    EXPECT_EQ("t", Str(d, d->elements[1].control->name_offset, d->elements[1].control->name_length));
    // An ACTION that is too long is dropped whole instead of being cut to a different address.
    EXPECT_EQ(0, d->elements[2].href_length);
    EXPECT_EQ(-1, d->elements[3].control->form);
}

TEST_F(HTFormTest, ControlHooksMakeShowAndDestroyTheWindows) {
    // The hooks are plain function pointers, so the lambdas cannot capture anything; static
    // variables are how they reach the log and the windows.
    static std::vector<std::string> calls;
    static int windows[8];
    // Static variables keep their contents if the test is run again in the same process.
    calls.clear();
    FormControl_Hooks hooks{};
    // Called with the element's index once the control is complete: the option count and the text
    // length it logs must already be final.
    hooks.create = [](Plan *, HTDocument *d, int32_t i) {
        FormControl *c = d->elements[i].control;
        calls.push_back("create " + std::to_string(i) + " id " + std::to_string(c->id) + " options " +
                        std::to_string(c->option_count) + " text " + std::to_string(c->value_length));
        // The hook itself stores the window. Taking the address from the array lets the show and
        // destroy hooks work out the element index by subtraction.
        c->window = &windows[i];
    };
    hooks.show = [](void *window, int show) {
        calls.push_back("show " + std::to_string(static_cast<int *>(window) - windows) + " " + std::to_string(show));
    };
    hooks.destroy = [](void *window) {
        calls.push_back("destroy " + std::to_string(static_cast<int *>(window) - windows));
    };
    // The remaining hooks only fill the table, so that a call to one of them would not go through
    // a null pointer.
    hooks.getText = [](void *, size_t *) -> char * { return nullptr; };
    hooks.setText = [](void *, const char *) {};
    hooks.getCheck = [](void *) { return 0; };
    hooks.setCheck = [](void *, int) {};
    hooks.isSelected = [](void *, int, int32_t) { return 0; };
    hooks.setSelected = [](void *, int, int32_t, int) {};
    // Has to come before the build, because the windows are made while the document is being
    // built.
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.forms = hooks; });

    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Input(h, "text", "a", "v");
        Input(h, "hidden", "b", "v");
        HTDocument_beginSelect(h, "s", 0, nullptr);
        HTDocument_appendOption(h, 0, nullptr);
        Chars(h, "x");
        HTDocument_endSelect(h);
        HTDocument_beginTextArea(h, nullptr, "t", nullptr);
        Chars(h, "abc");
        HTDocument_endTextArea(h);
        Input(h, "image", "i", nullptr);
    });
    // Element 1 is hidden and gets no window, nor does it use up an identifier: the list at index
    // 2 follows with 8193. The INPUT of type image makes no control window either. The list's text
    // length is 0, since its only option was not marked SELECTED.
    EXPECT_EQ((std::vector<std::string>{"create 0 id 8192 options 0 text 1", "create 2 id 8193 options 1 text 0",
                                        "create 3 id 8194 options 0 text 3"}),
              calls);
    calls.clear();
    // FORM_SW_SHOW reaches the hook as 5; hiding arrives as 0.
    HTDocument_showControls(d, FORM_SW_SHOW);
    EXPECT_EQ((std::vector<std::string>{"show 0 5", "show 2 5", "show 3 5"}), calls);
    calls.clear();
    Build(w, "http://h/other", [](HTDocHandle) {});  // detaching hides the controls
    EXPECT_EQ((std::vector<std::string>{"show 0 0", "show 2 0", "show 3 0"}), calls);
    calls.clear();
    // The document was only detached, so its windows still exist and are shown again without a
    // second create.
    DocWindow_attach(w, d);
    EXPECT_EQ((std::vector<std::string>{"show 0 5", "show 2 5", "show 3 5"}), calls);

    // Freeing destroys the windows only while the document window exists.
    calls.clear();
    // The three hide calls in the list below come from this step, the three destroy calls from
    // freeing the document.
    DocWindow_detach(w);
    int window = 0;
    // Any non-null pointer will do here to say that the document window exists.
    w.plan->window = &window;
    HTDocument_free(w, d);
    EXPECT_EQ((std::vector<std::string>{"show 0 0", "show 2 0", "show 3 0", "destroy 0", "destroy 2", "destroy 3"}),
              calls);
    // Takes back the address of a local variable, so that the plan does not keep it beyond the end
    // of the test.
    w.plan->window = nullptr;
    calls.clear();
    HTDocument *other = w.plan->document;
    HTDocument_free(w, other);
    EXPECT_TRUE(calls.empty());
    // Both records are still in the cache; the plan frees them.
    TestFrontEnd_change([](FrontEnd &t) { t.forms = FormControl_Hooks{}; });
}
