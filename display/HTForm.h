// HTForm.h — the record behind each form field of a document, and the seam through which the
// platform makes, shows and destroys the fields' control windows.
// Exports FormControl_ and HTDocument_showControls.
//
// The builder records everything a field needs (its form, names, values, options, sizes) in
// the document; the platform half creates the real controls from that record through
// FormControl_Hooks. With no hooks installed nothing has a window, which is what the tools and
// the unit tests use. A field's texts live in the document's text buffer, like every element
// text, and are addressed by offset and length.
#pragma once

#include <cstdint>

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

enum { FORM_SIZE_MAX = 4096 };  // columns and rows read from a page are capped here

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
};

enum { FORM_SW_HIDE = 0, FORM_SW_SHOW = 5 };  // the platform's show commands

// Installs the group (FrontEnd_register does; null: none of them).
void FormControl_setHooks(const FormControl_Hooks *hooks);
const FormControl_Hooks &FormControl_hooks(void);

// Shows (FORM_SW_SHOW) or hides (FORM_SW_HIDE) every control window of the document.
void HTDocument_showControls(HTDocument *document, int show);
