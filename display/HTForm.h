// HTForm.h — the record behind each form field of a document, the seam through which the
// platform makes, shows, reads and destroys the fields' control windows, and what a form does
// with its fields: their encoding for a submission, reset, radio groups, the order of Tab and
// what Enter does.
// Exports FormControl_, HTForm_ and the HTDocument_ operations of forms.
//
// The builder records everything a field needs (its form, names, values, options, sizes) in
// the document; the platform half creates the real controls from that record through
// FormControl_Hooks. With no hooks installed nothing has a window, which is what the tools and
// the unit tests use: a field without a window counts with its initial value. A field's texts
// live in the document's text buffer, like every element text, and are addressed by offset and
// length. A field belongs to the form-begin element current when it was made, and a form's
// fields are those from its begin to its first form end; a field before any FORM of its
// document belongs to no form and is never sent.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteBuffer;
struct HTDocument;
struct Plan;

// One OPTION of a SELECT.
struct FormOption {
    uint32_t label_offset;  // the label shown, trailing white space removed
    uint32_t label_length;
    uint32_t value_offset;  // the submitted value: VALUE when it was non-empty, else the label
    uint32_t value_length;
    int32_t selected;       // initially selected (SELECTED present, or the first of a list none marked)
};

// Columns and rows read from a page are kept within 1..FORM_SIZE_MAX, so no control grows
// beyond what window coordinates hold; MAXLENGTH below 1 counts as absent.
enum { FORM_SIZE_MAX = 500, FORM_MAX_LENGTH_MAX = 0x7FFFFFFE };

struct FormControl {
    int32_t form;            // element index of the form-begin element current when made; -1 none
    int32_t initial_check;   // check boxes and radio buttons: CHECKED was present
    FormOption *options;     // drop-down and list boxes, in document order; owned
    int32_t option_count;
    int32_t option_capacity;
    void *window;            // the child control (HWND), or null (hidden fields, image buttons)
    int32_t multi_line;      // text areas, and text fields whose SIZE asks for more than one row
    int32_t id;              // child-window identifier from the document's next control id; 0 without a window
    int32_t columns;         // text fields 20, text areas 40 unless given; list boxes 20
    int32_t rows;            // text fields 1, text areas 4 unless given; list boxes their SIZE
    int32_t max_length;      // MAXLENGTH of text and password fields, -1 when absent
    // The initial value in full: VALUE of text, password, hidden, check-box and radio fields
    // ("on" for a check box without one), the collected text of a text area. The element's
    // text holds the same bytes but is cut at its 16-bit length; submission and reset use this.
    uint32_t value_offset;
    uint32_t value_length;
    uint32_t caption_offset;  // submit and reset buttons: VALUE, or "Submit" / "Reset"
    uint32_t caption_length;
    // The NAME in full. The element holds it too when it fits its 16-bit length; a longer one
    // is only here (the element then has none), so submission and radio groups read this one.
    int32_t has_name;
    uint32_t name_offset;
    uint32_t name_length;
};

// The forms group of the front-end table (FrontEnd.h): what the platform does with control
// windows. Every entry is optional (without create no field has a window); registration insists
// on show and destroy when create is given, since every window made must be hidden with its
// document and destroyed with it.
struct FormControl_Hooks {
    // Creates the hidden child control of the field at element of document inside window and
    // stores it in the field's control->window. Called once per field that has a window, when
    // its data is complete (a SELECT at its end, a TEXTAREA when its text is collected).
    void (*create)(Plan *window, HTDocument *document, int32_t element);
    // Shows or hides a control window: show is the platform's show command (SW_SHOW, SW_HIDE).
    void (*show)(void *control_window, int show);
    // Destroys a control window.
    void (*destroy)(void *control_window);
    // What submission, reset and the keys read and set in a control window; each is required
    // with create. getText: the window text as a new string the caller frees (*length its
    // length), or null when memory cannot be had.
    char *(*getText)(void *control_window, size_t *length);
    void (*setText)(void *control_window, const char *text);
    int (*getCheck)(void *control_window);
    void (*setCheck)(void *control_window, int checked);
    // List items by index in option order; kind is the field's element kind (a single
    // selection list selects one item, setting another selects that one instead).
    int (*isSelected)(void *control_window, int kind, int32_t item);
    void (*setSelected)(void *control_window, int kind, int32_t item, int selected);
};

enum { FORM_SW_HIDE = 0, FORM_SW_SHOW = 5 };  // the platform's show commands

// Installs the group (FrontEnd_register does; null: none of them).
void FormControl_setHooks(const FormControl_Hooks *hooks);
const FormControl_Hooks &FormControl_hooks(void);

// Shows (FORM_SW_SHOW) or hides (FORM_SW_HIDE) every control window of the document.
void HTDocument_showControls(HTDocument *document, int show);

// A point in document coordinates (an image button's click).
struct HTPoint {
    int32_t x, y;
};

// The form-begin element of the form element belongs to (the element itself for a form
// begin), or -1: a field before any FORM, or no such element.
int32_t HTForm_formOf(const HTDocument *document, int32_t element);

// The element whose control window is control_window, in list order; -1 when none.
int32_t HTForm_elementOfWindow(const HTDocument *document, const void *control_window);

// Writes the name=value pairs of the form element belongs to into out, in document order,
// joined by "&", each name and value form-encoded (ByteBuffer_putFormEncoded): the current
// text of text, password and text-area fields; the value of checked check boxes and radio
// buttons; the value of the selected option of a list (one pair per selected item of a multiple
// list); the value of hidden fields. Submit, reset and image buttons send nothing, a field
// without NAME an empty name. With point and element an image button: NAME.x and NAME.y (x
// and y without a NAME) of the point on its picture come last. Returns 0; -1 when element
// belongs to no form (nothing written) or memory ran out (reported). A field whose text cannot
// be had is left out.
int HTForm_encode(const HTDocument *document, int32_t element, const HTPoint *point, ByteBuffer *out);

// Restores the initial values of the form of element in the window's document: texts,
// checks, and the selection of lists.
void HTDocument_resetForm(Plan *window, int32_t element);

// Checks the radio button element and clears every other radio button of the same name
// (bytes and length, letter case counts) in the same form; radio buttons outside any form
// group with the others outside any form.
void HTDocument_selectRadio(HTDocument *document, int32_t element);

// The field Tab (backwards: Shift+Tab) moves to from element: forwards the next element with a
// control window in list order, else the first of element's form (of the document for a field
// outside any form); backwards the last one before element from its form's begin, else the
// last one of its form. -1 when there is none.
int32_t HTForm_nextControl(const HTDocument *document, int32_t element, int backwards);

// What Enter in the field element does.
enum {
    FORM_ENTER_NOTHING = 0,  // the control's own handling (a line break in a multi-line field)
    FORM_ENTER_SUBMIT = 1,   // the form is submitted (HTDocument_submitForm)
    FORM_ENTER_INDEX = 2,    // the searchable-index query is sent (HTDocument_submitIndex)
    FORM_ENTER_RESET = 3,    // the form gets its initial values back (HTDocument_resetForm)
};
// Submit buttons, check boxes and radio buttons submit their form; a reset button resets it. A one-row text or password field
// that is the only field of its form (fields with a window, and image buttons) sends the
// index query when its name is "isindex" and submits the form otherwise. Every other field
// leaves Enter to its control.
int HTForm_enterAction(const HTDocument *document, int32_t element);
