// FormSubmit.h — sending a form from a document window: the pairs of its fields as the query
// of a GET address or as the body of a POST, and the query of a searchable index.
// Exports HTDocument_submitForm and HTDocument_submitIndex.
//
// Both go through the window's load routine (HTML_LoadAddress), recording history and
// fetching afresh, so a submission shows its answer like any page and Back returns to the form
// with what was typed still in its fields.
#pragma once

#include <cstdint>

#include "HTForm.h"

struct Plan;

// Encodes the form element belongs to (HTForm_encode; with point and an image button its click
// point, in document coordinates) and sends it: GET loads the form's ACTION (or, when it has
// none, the document's address) without its query and fragment, then "?" and the pairs; POST
// loads ACTION as it is with the window's post request, the pairs as the body with the type
// "application/x-www-form-urlencoded" and their exact length. The post request's body and type
// are cleared again on every path. An address too long for the load routine is refused by it
// with its message, never cut. Returns what HTML_LoadAddress returned, or -1 when element
// belongs to no form or memory ran out (reported).
int HTDocument_submitForm(Plan *window, int32_t element, const HTPoint *point);

// Sends the searchable-index query of the text field element: the form's ACTION (or the
// document's address) without its query and fragment, "?", and the field's current text
// form-encoded. Returns what HTML_LoadAddress returned, or -1.
int HTDocument_submitIndex(Plan *window, int32_t element);
