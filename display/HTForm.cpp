// HTForm.cpp — form fields: the builder's FORM, INPUT, SELECT and TEXTAREA operations, which
// record every field in a FormControl, the seam to the platform's control windows, and what a
// form does with its fields (encoding, reset, radio groups, Tab order, Enter).
//
// Everything that needs a real window goes through the forms group of the front-end table, so
// without it the forms of a document are data only and every field counts with its initial
// value. Option labels and text-area text are collected apart from the text runs and stored
// when their element ends. A field's form is an element index of its own document: the
// builder starts every document with no current form, so no field reaches another document.

#include "HTForm.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ByteBuffer.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTDocBuilder.h"
#include "HTDraw.h"
#include "HTDocument.h"
#include "HTString.h"

using namespace docbuild;

namespace {

// Zero-initialised, so each entry is null until a group is installed; the code below tests an
// entry before calling it.
FormControl_Hooks g_hooks{};

// A number of characters or rows from a page: deflt when it does not begin with a number;
// kept within 1..FORM_SIZE_MAX, since the platform multiplies it by character sizes and a
// control of no size could not be seen or clicked. *end: where the number ended.
int32_t ParseSize(const char *text, int32_t deflt, const char **end = nullptr) {
    char *stop = nullptr;
    // strtol saturates on overflow, so a huge number still ends up at FORM_SIZE_MAX. "0" and "-3"
    // give 1, "900" gives 500, and "abc" or a null text gives deflt unchanged, without the clamp.
    long v = text ? strtol(text, &stop, 10) : 0;
    if (end) *end = stop;
    if (!text || stop == text) return deflt;
    return v < 1 ? 1 : v > FORM_SIZE_MAX ? FORM_SIZE_MAX : int32_t(v);
}

// Makes a form field with its control record; its NAME is stored. Returns the index or -1.
int32_t MakeField(int kind, const char *name) {
    int32_t i = MakeElement(kind);
    if (i < 0) return -1;
    // calloc leaves id, window, options and has_name zero, which is how later code recognises a
    // field without a window, options or NAME.
    auto *control = static_cast<FormControl *>(calloc(1, sizeof(FormControl)));
    if (!control) {
        Fail("HTDocument_makeField");
        return -1;
    }
    control->form = g.form;
    // Set apart from the zeroed fields, because 0 would read as a limit and -1 stands for no
    // MAXLENGTH.
    control->max_length = -1;
    HTElement *e = &g.doc->elements[i];
    e->control = control;
    if (name) {
        uint32_t offset = 0, length = 0;
        // The control is its own allocation, so its pointer may be kept across StoreString.
        if (!StoreString(name, &offset, &length, "HTDocument_makeField")) return -1;
        control->name_offset = offset;
        control->name_length = length;
        control->has_name = 1;
        // The element holds the NAME when it fits; a longer one only the control keeps.
        if (length <= RUN_MAX) {
            // Fetched again after StoreString rather than reusing the earlier pointer, so nothing
            // here depends on the element array staying where it was during that call.
            e = &g.doc->elements[i];
            e->name_offset = int32_t(offset);
            e->name_length = uint16_t(length);
        }
    }
    return i;
}

// Numbers run per document, in the order the fields begin. Hidden fields and image buttons do not
// come here, so their id stays 0 and CreateControl passes them over.
void TakeControlId(int32_t i) { Element(i)->control->id = g.doc->next_control_id++; }

void CreateControl(int32_t i) {
    const FormControl_Hooks &hooks = FormControl_hooks();
    // The order of the tests matters: g.doc is checked before Element(i) is followed. Call this
    // once the field's data is complete, since the hook builds the window from the record.
    if (hooks.create && g.doc && Element(i)->control->id) hooks.create(g.window, g.doc, i);
}

// Stores a field's initial value: whole in the control, cut to 16 bits in the element's text.
bool StoreValue(int32_t i, const char *bytes, int64_t n, const char *operation) {
    // The length is refused before anything is stored, so the 32-bit value_length below is set
    // only for a length under kTextLimit.
    if (n >= kTextLimit) {
        Fail(operation);
        return false;
    }
    uint32_t offset = 0;
    if (!StoreText(bytes, n, &offset, operation)) return false;
    HTElement *e = Element(i);
    e->text_offset = offset;
    // Text beyond RUN_MAX is cut here only; value_offset and value_length describe the same bytes
    // in full, and submission and reset read those.
    e->text_length = uint16_t(n > RUN_MAX ? int64_t(RUN_MAX) : n);
    e->control->value_offset = offset;
    e->control->value_length = uint32_t(n);
    return true;
}

// Independent of the locale and defined for negative char values, unlike isspace.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Ends the option collecting its label: an option with a label joins the list.
void EndOption() {
    // Works on the label gathered by Divert and on the option_selected and option_value fields set
    // by the preceding appendOption, so it must run before those are overwritten.
    Scratch &label = g.label;
    while (label.length > 0 && IsBlank(label.data[label.length - 1])) --label.length;
    // An option whose label is empty or all white space is dropped, even when it had a VALUE.
    if (label.length == 0) return;
    int64_t n = label.length;
    // Emptied before storing, so a failure does not leave this label in front of the next one. The
    // bytes stay in the buffer and n remembers how many there are.
    label.length = 0;
    uint32_t offset = 0;
    if (n >= kTextLimit || !StoreText(label.data, n, &offset, "HTDocument_appendOption")) {
        // Reached for a label that is too long as well as after a failed StoreText; g.doc is
        // tested because the document may be gone by then. The callers test it again for the same
        // reason before going on.
        if (g.doc) Fail("HTDocument_appendOption");
        return;
    }
    HTElement *e = Element(g.select);
    FormControl *c = e->control;
    if (c->option_count == c->option_capacity) {
        // Capacity grows 8, 16, 32 and so on, so appending many options costs few reallocations.
        // It is computed in 64 bits so that the doubling cannot overflow before the check against
        // INT32_MAX.
        int64_t capacity = c->option_capacity ? int64_t(c->option_capacity) * 2 : 8;
        FormOption *options = nullptr;
        if (capacity <= INT32_MAX && uint64_t(capacity) <= SIZE_MAX / sizeof(FormOption))
            options = static_cast<FormOption *>(realloc(c->options, size_t(capacity) * sizeof(FormOption)));
        // A failed realloc leaves the old block valid and still owned by c->options, so the
        // options collected so far are kept.
        if (!options) {
            Fail("HTDocument_appendOption");
            return;
        }
        c->options = options;
        c->option_capacity = int32_t(capacity);
    }
    FormOption &o = c->options[c->option_count++];
    o.label_offset = offset;
    o.label_length = uint32_t(n);
    // A length of 0 means no VALUE or an empty one; the option then submits its label, sharing the
    // label's bytes instead of storing a second copy.
    if (g.option_value_length > 0) {
        o.value_offset = g.option_value_offset;
        o.value_length = g.option_value_length;
    } else {
        o.value_offset = offset;
        o.value_length = uint32_t(n);
    }
    o.selected = g.option_selected ? 1 : 0;
    // For single-selection lists the element's text follows the selected label. With several
    // options marked, the last one overwrites the others, which agrees with InitialItem.
    if (g.option_selected && (e->kind == ELEMENT_DROPDOWN || e->kind == ELEMENT_LISTBOX)) {
        e->text_offset = offset;
        e->text_length = uint16_t(n > RUN_MAX ? int64_t(RUN_MAX) : n);
    }
}

}  // namespace

namespace docbuild {

// Characters that do not go into text runs: option labels and text-area text.
void Divert(char c) {
    // An open SELECT takes precedence: while one is collecting, characters go to its label even if
    // a text area is open too.
    if (g.select >= 0) {
        if (c == '\r' || c == '\n') return;
        // Leading spaces are dropped here, trailing white space in EndOption, so "  Red  " is
        // stored as "Red".
        if (c == ' ' && g.label.length == 0) return;
        ScratchPut(g.label, &c, 1);
        return;
    }
    if (g.textarea >= 0) {
        // Every line end becomes CR LF; the LF of a CR LF pair is already written with its CR.
        if (c == '\n' && g.area_cr) {
            g.area_cr = false;
            return;
        }
        // The flag lasts for one character after a CR: "\r\n" writes one line end, while "\r\r",
        // "\n\n" and "\r\n\n" each write two.
        g.area_cr = c == '\r';
        if (c == '\r' || c == '\n')
            ScratchPut(g.area, "\r\n", 2);
        else
            ScratchPut(g.area, &c, 1);
    }
}


}  // namespace docbuild

// The group is copied, so the caller's structure need not outlive the call. Null clears every
// entry.
void FormControl_setHooks(const FormControl_Hooks *hooks) { g_hooks = hooks ? *hooks : FormControl_Hooks{}; }

// Returns the live table, not a snapshot: a later FormControl_setHooks shows through a reference
// already held.
const FormControl_Hooks &FormControl_hooks(void) { return g_hooks; }

void HTDocument_showControls(HTDocument *document, int show) {
    if (!document || !g_hooks.show) return;
    // Walks the array by index instead of following next, since the order in which windows are
    // shown does not matter.
    for (int32_t i = 0; i < document->count; ++i) {
        const FormControl *c = document->elements[i].control;
        if (c && c->window) g_hooks.show(c->window, show);
    }
}

void HTDocument_beginForm(HTDocHandle, const char *action, const char *method) {
    if (!g.doc) return;
    int32_t i = MakeElement(ELEMENT_FORM_BEGIN);
    if (i < 0) return;
    // A missing or empty ACTION means the document's own address, and an empty string when that is
    // not known either.
    const char *href = action && *action ? action : (g.doc->anchor && g.doc->anchor->address ? g.doc->anchor->address : "");
    HTElement *e = Element(i);
    // Anything other than "post", in either letter case, counts as GET, including a missing
    // METHOD.
    e->form_method = uint8_t(method && strcasecomp(method, "post") == 0 ? METHOD_POST : METHOD_GET);
    // An ACTION the element cannot hold whole would send the form elsewhere: its fields then
    // belong to no form, and submitting them does nothing.
    g.form = -1;
    // strnlen stops one byte past the limit, which is enough to tell that the address is too long
    // without measuring all of it.
    if (strnlen(href, size_t(RUN_MAX) + 1) > RUN_MAX) return;
    uint32_t offset = 0, length = 0;
    if (!StoreString(href, &offset, &length, "HTDocument_beginForm")) return;
    e = Element(i);
    e->href_offset = offset;
    e->href_length = uint16_t(length);
    // Set last, once the address is stored: on the earlier returns the form-begin element exists,
    // but fields that follow get -1 as their form.
    g.form = i;
}

// g.form keeps its value here. What closes the form for submission and reset is this element, at
// which ForEachField stops.
void HTDocument_endForm(HTDocHandle) { MakeElement(ELEMENT_FORM_END); }

void HTDocument_appendInput(HTDocHandle, int checked, int disabled, const char *max, const char *min,
                            const char *name, const char *size, const char *type, const char *value,
                            const char *maxlength, const char *align, const char *src) {
    (void)disabled, (void)max, (void)min;
    if (!g.doc) return;
    // The default for a missing TYPE and for one that matches no entry of the table below.
    int kind = ELEMENT_TEXT_FIELD;
    if (type) {
        static const struct { const char *type; int kind; } kinds[] = {
            {"text", ELEMENT_TEXT_FIELD}, {"password", ELEMENT_PASSWORD}, {"checkbox", ELEMENT_CHECKBOX},
            {"radio", ELEMENT_RADIO},     {"submit", ELEMENT_SUBMIT},     {"reset", ELEMENT_RESET},
            {"hidden", ELEMENT_HIDDEN},   {"image", ELEMENT_IMAGE_BUTTON},
        };
        for (const auto &k : kinds)
            if (strcasecomp(type, k.type) == 0) kind = k.kind;
    }
    int32_t i = MakeField(kind, name);
    // An element may already have been added when MakeField reports failure; the field then gets
    // no value, id or window.
    if (i < 0) return;
    const char *op = "HTDocument_appendInput";
    auto store = [&](const char *text) { return StoreValue(i, text, int64_t(strlen(text)), op); };
    switch (kind) {
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD: {
        FormControl *c = Element(i)->control;
        c->columns = 20;
        c->rows = 1;
        if (size) {
            // "columns,rows" for text fields; a password field reads a column count only.
            const char *end = nullptr;
            c->columns = ParseSize(size, c->columns, &end);
            // "30,5" gives 30 columns and 5 rows, and "30" leaves one row. For ",5" no number was
            // read, so end equals size and the defaults of 20 and 1 stay.
            if (kind == ELEMENT_TEXT_FIELD && end != size && *end == ',') c->rows = ParseSize(end + 1, c->rows);
        }
        // Enter depends on this flag: HTForm_enterAction leaves the key to the control of a field
        // with several rows.
        c->multi_line = c->rows > 1 ? 1 : 0;
        if (maxlength) {
            // A limit of 0 would mean "no limit" to the platform's edit control, so a length
            // below 1 counts as none given.
            char *stop = nullptr;
            long long v = strtoll(maxlength, &stop, 10);
            // strtoll saturates on overflow, so an oversized number becomes FORM_MAX_LENGTH_MAX;
            // "0", "-3" and "abc" leave max_length at -1.
            if (stop != maxlength && v >= 1) c->max_length = v > FORM_MAX_LENGTH_MAX ? FORM_MAX_LENGTH_MAX : int32_t(v);
        }
        // An empty value is stored too, so offset and length are valid for later reads. On failure
        // the return skips the id and the window.
        if (!store(value ? value : "")) return;
        break;
    }
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
        Element(i)->control->initial_check = checked ? 1 : 0;
        // A check box without VALUE submits "on", a radio button an empty value.
        if (!store(value ? value : kind == ELEMENT_CHECKBOX ? "on" : "")) return;
        break;
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET: {
        const char *caption = value ? value : kind == ELEMENT_SUBMIT ? "Submit" : "Reset";
        uint32_t offset = 0, length = 0;
        // The caption is kept apart from the value because buttons add no pair to a submission.
        if (!StoreString(caption, &offset, &length, op)) return;
        Element(i)->control->caption_offset = offset;
        Element(i)->control->caption_length = length;
        break;
    }
    case ELEMENT_HIDDEN:
        if (!store(value ? value : "")) return;
        break;
    case ELEMENT_IMAGE_BUTTON: {
        uint32_t offset = 0, length = 0;
        if (!StoreString("Submit form", &offset, &length, op)) return;
        HTElement *e = Element(i);
        e->align = AlignOf(align);
        e->in_anchor = 1;
        e->is_map = 1;
        e->href_offset = offset;
        // The text is the fixed 11 bytes of "Submit form", so narrowing the length loses nothing.
        e->href_length = uint16_t(length);
        HTDocument *d = g.doc;
        InlineImage *image = GetImage(src ? src : "");
        // i is an index into the document held in d, so the picture is attached only if the
        // builder is still on that document after GetImage.
        if (g.doc == d) Element(i)->image = image;
        return;  // no control window
    }
    }
    // Returning before TakeControlId keeps the id at 0, so a hidden field gets no window.
    if (kind == ELEMENT_HIDDEN) return;
    TakeControlId(i);
    CreateControl(i);
}

void HTDocument_beginSelect(HTDocHandle h, const char *name, int multiple, const char *size) {
    if (!g.doc) return;
    if (g.select >= 0) HTDocument_endSelect(h);  // a SELECT inside a SELECT ends the first
    // ParseSize raises anything below 1 to 1, so SIZE "0" behaves like no SIZE.
    int32_t rows = size ? ParseSize(size, 1) : 1;
    int kind = ELEMENT_DROPDOWN;
    if (multiple) {
        kind = ELEMENT_MULTI_LISTBOX;
        // A multiple list cannot be a one-row drop-down, so with SIZE 1 or none it shows 4 rows;
        // SIZE 2 stays 2.
        if (rows == 1) rows = 4;
    } else if (rows > 1) {
        kind = ELEMENT_LISTBOX;
    }
    int32_t i = MakeField(kind, name);
    if (i < 0) return;
    FormControl *c = Element(i)->control;
    c->rows = rows;
    c->columns = 20;
    // The id is taken now, in document order, but the window is made in endSelect, when the
    // options are known.
    TakeControlId(i);
    g.select = i;
    g.option_selected = false;
    g.option_value_length = 0;
    g.label.length = 0;
    // Called after g.select changes here and in endSelect, because the mode is worked out from the
    // builder's state.
    UpdateMode();
}

void HTDocument_appendOption(HTDocHandle, int selected, const char *value) {
    if (!g.doc || g.select < 0) return;
    // The previous option's label ends where this OPTION starts. It must be finished before the
    // fields below are reset, since it still needs its own VALUE and SELECTED.
    EndOption();
    if (!g.doc) return;
    g.option_selected = selected != 0;
    // Cleared first, so an option without VALUE does not inherit the one before it.
    g.option_value_length = 0;
    if (value && !StoreString(value, &g.option_value_offset, &g.option_value_length, "HTDocument_appendOption"))
        return;
}

void HTDocument_endSelect(HTDocHandle) {
    if (!g.doc || g.select < 0) return;
    // The last option has no following OPTION to finish it, so it is finished here.
    EndOption();
    if (!g.doc) return;
    int32_t i = g.select;
    FormControl *c = Element(i)->control;
    bool any = false;
    for (int32_t k = 0; k < c->option_count; ++k) any = any || c->options[k].selected;
    // Gives a non-empty list at least one marked option, which InitialItem and the initial
    // submission rely on. This applies to multiple lists as well.
    if (c->option_count > 0 && !any) c->options[0].selected = 1;
    g.select = -1;
    g.label.length = 0;
    UpdateMode();
    // Comes after the default selection is set, so the platform sees the final options.
    CreateControl(i);
}

void HTDocument_beginTextArea(HTDocHandle h, const char *cols, const char *name, const char *rows) {
    if (!g.doc) return;
    // Finishes a text area still open, storing its text and creating its window before g.area is
    // reused below.
    if (g.textarea >= 0) HTDocument_endTextArea(h);
    int32_t i = MakeField(ELEMENT_TEXTAREA, name);
    if (i < 0) return;
    FormControl *c = Element(i)->control;
    c->columns = cols ? ParseSize(cols, 40) : 40;
    c->rows = rows ? ParseSize(rows, 4) : 4;
    c->multi_line = 1;
    TakeControlId(i);
    g.textarea = i;
    g.area.length = 0;
    // Without this, a CR that ended an earlier text area would swallow a line feed opening this
    // one.
    g.area_cr = false;
    UpdateMode();
}

void HTDocument_endTextArea(HTDocHandle) {
    if (!g.doc || g.textarea < 0) return;
    int32_t i = g.textarea;
    // Cleared before storing, so that a failure does not leave the builder collecting into this
    // field.
    g.textarea = -1;
    UpdateMode();
    if (!StoreValue(i, g.area.data, g.area.length, "HTDocument_endTextArea")) return;
    g.area.length = 0;
    CreateControl(i);
}

void HTDocument_appendIndexPrompt(HTDocHandle h, const char *action) {
    HTDocument_appendRule(h);
    HTDocument_appendText(h, "This is a searchable index.  Enter keyword(s): ");
    HTDocument_beginForm(h, action, "GET");
    // The name is what HTForm_enterAction looks for: as the form's single field with a window,
    // this one makes Enter send the index query.
    HTDocument_appendInput(h, 0, 0, nullptr, nullptr, "isindex", nullptr, "text", nullptr, nullptr, nullptr, nullptr);
    HTDocument_endForm(h);
    HTDocument_appendRule(h);
}

// ---- What a form does with its fields ----

namespace {

// Relies on the order of the element kinds: those from ELEMENT_TEXT_FIELD to ELEMENT_TEXTAREA are
// taken as one range, so a kind inserted between them counts as a field. The other three are
// tested singly.
bool IsField(int kind) {
    return (kind >= ELEMENT_TEXT_FIELD && kind <= ELEMENT_TEXTAREA) || kind == ELEMENT_MULTI_LISTBOX ||
           kind == ELEMENT_HIDDEN || kind == ELEMENT_IMAGE_BUTTON;
}

// Doubles as the end test of the list walks: a next index of -1, or one out of range, stops them.
bool Valid(const HTDocument *d, int32_t i) { return d && d->elements && i >= 0 && i < d->count; }

void *WindowOf(const HTElement &e) { return e.control ? e.control->window : nullptr; }

// A missing NAME and an empty one both give an empty view. The views made here and below point
// into the document's text buffer, so they hold only while that buffer is not moved or freed.
std::string_view NameOf(const HTDocument *d, const FormControl *c) {
    if (!c->has_name) return {};
    return std::string_view(d->text + c->name_offset, c->name_length);
}

std::string_view ValueOf(const HTDocument *d, const FormControl *c) {
    return std::string_view(d->text + c->value_offset, c->value_length);
}

std::string_view OptionValue(const HTDocument *d, const FormOption &o) {
    return std::string_view(d->text + o.value_offset, o.value_length);
}

// The option a single-selection list starts with: the last one marked selected (the builder
// marks the first when the page marked none), or -1 for a list without options.
int32_t InitialItem(const FormControl *c) {
    // With options 1 and 3 marked the result is 3, matching a list that holds one selection and
    // lets the later mark win.
    int32_t item = -1;
    for (int32_t k = 0; k < c->option_count; ++k)
        if (c->options[k].selected) item = k;
    return item;
}

// Calls visit(i) for every field of form f, in list order, up to the form's end.
template <typename Visit>
void ForEachField(const HTDocument *d, int32_t f, Visit visit) {
    for (int32_t i = d->elements[f].next; Valid(d, i); i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        if (e.kind == ELEMENT_FORM_END) return;
        // The form test matters when a FORM begins before the last one ended: the walk runs on
        // through the second form's fields, which carry another index and are skipped.
        if (IsField(e.kind) && e.control && e.control->form == f) visit(i);
    }
}

// Joins pairs into out and remembers the first failed write, after which further calls do nothing,
// so callers need to test ok() just once at the end. The pairs ("q", "", "x") and ("n", ".x", "5")
// give "q=x&n.x=5".
class PairWriter {
  public:
    explicit PairWriter(ByteBuffer *out) : out_(out) {}
    bool ok() const { return ok_; }
    bool wrote() const { return wrote_; }
    void pair(std::string_view name, std::string_view suffix, std::string_view value) {
        if (!ok_) return;
        if (wrote_) put("&", 1, false);
        put(name.data(), name.size(), true);
        // The suffix goes out unencoded; callers pass fixed text such as ".x".
        put(suffix.data(), suffix.size(), false);
        put("=", 1, false);
        put(value.data(), value.size(), true);
        wrote_ = true;
    }

  private:
    void put(const char *bytes, size_t n, bool encoded) {
        if (!ok_ || n == 0) return;
        int r = encoded ? ByteBuffer_putFormEncoded(out_, bytes, int32_t(n)) : ByteBuffer_write(out_, bytes, int32_t(n));
        if (r != 0) ok_ = false;
    }
    ByteBuffer *out_;
    bool ok_ = true;
    bool wrote_ = false;
};

}  // namespace

int32_t HTForm_formOf(const HTDocument *document, int32_t element) {
    if (!Valid(document, element)) return -1;
    const HTElement &e = document->elements[element];
    if (e.kind == ELEMENT_FORM_BEGIN) return element;
    int32_t f = e.control ? e.control->form : -1;
    // The index kept in the control is checked again, and must name a form-begin element, before
    // it is used as one.
    return Valid(document, f) && document->elements[f].kind == ELEMENT_FORM_BEGIN ? f : -1;
}

int32_t HTForm_elementOfWindow(const HTDocument *document, const void *control_window) {
    // A null window is refused first, since elements without a control window would otherwise
    // match it.
    if (!document || !control_window || document->count <= 0) return -1;
    for (int32_t i = 0; Valid(document, i); i = document->elements[i].next)
        if (WindowOf(document->elements[i]) == control_window) return i;
    return -1;
}

int HTForm_encode(const HTDocument *d, int32_t element, const HTPoint *point, ByteBuffer *out) {
    int32_t f = HTForm_formOf(d, element);
    // Checked before the writer is made, so out stays untouched for an element without a form.
    if (f < 0 || !out) return -1;
    const FormControl_Hooks &hooks = FormControl_hooks();
    PairWriter w(out);
    ForEachField(d, f, [&](int32_t i) {
        const HTElement &e = d->elements[i];
        const FormControl *c = e.control;
        void *window = c->window;
        std::string_view name = NameOf(d, c);
        switch (e.kind) {
        case ELEMENT_TEXT_FIELD:
        case ELEMENT_PASSWORD:
        case ELEMENT_TEXTAREA:
            // What the user typed counts if it can be read; without a window or a hook the initial
            // value stands in.
            if (window && hooks.getText) {
                size_t n = 0;
                char *text = hooks.getText(window, &n);
                if (text) w.pair(name, {}, std::string_view(text, n));  // none: the field is left out
                free(text);
            } else {
                w.pair(name, {}, ValueOf(d, c));
            }
            break;
        case ELEMENT_CHECKBOX:
        case ELEMENT_RADIO:
            // The condition covers window and hook together: the control's present state when both
            // exist, initial_check otherwise.
            if (window && hooks.getCheck ? hooks.getCheck(window) : c->initial_check) w.pair(name, {}, ValueOf(d, c));
            break;
        case ELEMENT_DROPDOWN:
        case ELEMENT_LISTBOX:
        case ELEMENT_MULTI_LISTBOX: {
            const bool multiple = e.kind == ELEMENT_MULTI_LISTBOX;
            // Single lists start from one option even if the page marked several; multiple lists
            // use each option's own mark, so no initial item is needed.
            const int32_t initial = multiple ? -1 : InitialItem(c);
            for (int32_t k = 0; k < c->option_count; ++k) {
                bool selected = window && hooks.isSelected ? hooks.isSelected(window, e.kind, k) != 0
                                : multiple                  ? c->options[k].selected != 0
                                                            : k == initial;
                if (!selected) continue;
                w.pair(name, {}, OptionValue(d, c->options[k]));
                // A single list yields one pair at most, so the search ends at the first selected
                // item.
                if (!multiple) break;
            }
            break;
        }
        case ELEMENT_HIDDEN:
            w.pair(name, {}, ValueOf(d, c));
            break;
        default:
            break;  // buttons send nothing
        }
    });
    // The click point follows the form's other pairs. For an image button named "map" and a
    // picture point of 12, 7 this adds map.x=12 and map.y=7; without a NAME, x=12 and y=7.
    const HTElement &clicked = d->elements[element];
    if (point && clicked.kind == ELEMENT_IMAGE_BUTTON && clicked.control) {
        int32_t x = 0, y = 0;
        HTDocument_imagePoint(d, element, point->x, point->y, &x, &y);
        std::string_view name = NameOf(d, clicked.control);
        // The temporary string lives until the call returns, long enough for the view passed to
        // pair.
        w.pair(name, name.empty() ? "x" : ".x", std::to_string(x));
        w.pair(name, name.empty() ? "y" : ".y", std::to_string(y));
    }
    // The walk cannot be stopped from inside the visit, so a failed write is noticed here; out may
    // then hold part of the pairs.
    if (!w.ok()) {
        ERR_OutOfMemory("HTForm", "HTDocument_submitForm");
        return -1;
    }
    return 0;
}

void HTDocument_resetForm(Plan *window, int32_t element) {
    HTDocument *d = window ? window->document : nullptr;
    // A null window gives a null document, for which HTForm_formOf returns -1, so the test below
    // covers both cases.
    int32_t f = HTForm_formOf(d, element);
    const FormControl_Hooks &hooks = FormControl_hooks();
    if (f < 0) return;
    ForEachField(d, f, [&](int32_t i) {
        const HTElement &e = d->elements[i];
        const FormControl *c = e.control;
        void *w = c->window;
        // Only windows hold changed values; the record keeps the initial ones, so a field without
        // a window has nothing to restore.
        if (!w) return;
        switch (e.kind) {
        case ELEMENT_TEXT_FIELD:
        case ELEMENT_PASSWORD:
        case ELEMENT_TEXTAREA:
            // Copied into a string because the view is not null-terminated, while the hook takes a
            // C string.
            if (hooks.setText) hooks.setText(w, std::string(ValueOf(d, c)).c_str());
            break;
        case ELEMENT_CHECKBOX:
        case ELEMENT_RADIO:
            if (hooks.setCheck) hooks.setCheck(w, c->initial_check);
            break;
        case ELEMENT_DROPDOWN:
        case ELEMENT_LISTBOX:
            // Selecting the initial item replaces the present one in a single list, so nothing
            // needs clearing. A list without options gives -1 and is skipped.
            if (hooks.setSelected && InitialItem(c) >= 0) hooks.setSelected(w, e.kind, InitialItem(c), 1);
            break;
        case ELEMENT_MULTI_LISTBOX:
            // Each item is set both ways, on or off, since the user may have selected items that
            // were not marked at first.
            for (int32_t k = 0; hooks.setSelected && k < c->option_count; ++k)
                hooks.setSelected(w, e.kind, k, c->options[k].selected);
            break;
        default:
            break;
        }
    });
}

void HTDocument_selectRadio(HTDocument *document, int32_t element) {
    if (!Valid(document, element)) return;
    const HTElement &clicked = document->elements[element];
    const FormControl_Hooks &hooks = FormControl_hooks();
    if (clicked.kind != ELEMENT_RADIO || !clicked.control || !hooks.setCheck) return;
    // Is -1 for a button outside any form, and the comparison below then groups it with the others
    // that give -1.
    const int32_t form = HTForm_formOf(document, element);
    const std::string_view name = NameOf(document, clicked.control);
    // Covers the whole list rather than one form, because buttons outside any form can stand
    // anywhere in the document.
    for (int32_t i = 0; Valid(document, i); i = document->elements[i].next) {
        const HTElement &e = document->elements[i];
        if (i == element || e.kind != ELEMENT_RADIO || !WindowOf(e)) continue;
        if (HTForm_formOf(document, i) == form && NameOf(document, e.control) == name) hooks.setCheck(e.control->window, 0);
    }
    // Set after the others are cleared, and also when the button was already checked, so a click
    // does not turn it off.
    if (clicked.control->window) hooks.setCheck(clicked.control->window, 1);
}

int32_t HTForm_nextControl(const HTDocument *d, int32_t element, int backwards) {
    if (!Valid(d, element)) return -1;
    const int32_t f = HTForm_formOf(d, element);
    const int32_t start = f >= 0 ? f : 0;  // a field outside any form: the document is its form
    if (!backwards) {
        // Does not stop at the form's end, so Tab passes from a form's last control to the next
        // one in the document.
        for (int32_t i = d->elements[element].next; Valid(d, i); i = d->elements[i].next)
            if (WindowOf(d->elements[i])) return i;
        // Reached when no control follows; the search wraps to the start and may return element
        // itself if it is the only one.
        for (int32_t i = start; Valid(d, i); i = d->elements[i].next)
            if (WindowOf(d->elements[i])) return i;
        return -1;
    }
    int32_t before = -1, last = -1;
    bool passed = false;
    for (int32_t i = start; Valid(d, i); i = d->elements[i].next) {
        const HTElement &e = d->elements[i];
        // Marked before the window test, so element does not count as its own predecessor and is
        // noted even without a window.
        if (i == element) passed = true;
        if (f >= 0 && i != start && e.kind == ELEMENT_FORM_END) break;
        if (!WindowOf(e)) continue;
        if (!passed) before = i;
        last = i;
    }
    // With controls A, B and C in a form, going back from B gives A; from A nothing came before,
    // so it wraps to C.
    return before >= 0 ? before : last;
}

int HTForm_enterAction(const HTDocument *d, int32_t element) {
    if (!Valid(d, element) || !d->elements[element].control) return FORM_ENTER_NOTHING;
    const HTElement &e = d->elements[element];
    switch (e.kind) {
    case ELEMENT_SUBMIT:
    case ELEMENT_CHECKBOX:
    case ELEMENT_RADIO:
        return FORM_ENTER_SUBMIT;
    case ELEMENT_RESET:
        return FORM_ENTER_RESET;
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD:
        break;
    default:
        return FORM_ENTER_NOTHING;
    }
    // Enter has to stay a line break in a field with several rows.
    if (e.control->multi_line) return FORM_ENTER_NOTHING;
    const int32_t f = HTForm_formOf(d, element);
    if (f < 0) return FORM_ENTER_NOTHING;
    int fields = 0;
    ForEachField(d, f, [&](int32_t i) {
        // Hidden fields have no window and do not count, but submit buttons with a window do: a
        // text field beside such a button makes two, and Enter is then left to the control.
        if (WindowOf(d->elements[i]) || d->elements[i].kind == ELEMENT_IMAGE_BUTTON) ++fields;
    });
    // Also covers a count of 0, which is the result when no control windows exist.
    if (fields != 1) return FORM_ENTER_NOTHING;
    // The comparison is exact, letter case included, so "ISINDEX" submits the form as usual.
    return NameOf(d, e.control) == "isindex" ? FORM_ENTER_INDEX : FORM_ENTER_SUBMIT;
}
