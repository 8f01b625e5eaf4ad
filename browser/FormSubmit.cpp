// FormSubmit.cpp — a form's pairs sent by GET or POST, and a searchable index's query.
//
// The address and the body are copied out of the document before the load starts: the load
// pumps messages and may free the very document the form belongs to.

#include "FormSubmit.h"

#include <cstdlib>
#include <string>

#include "ByteBuffer.h"
#include "DocWindow.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTAtom.h"
#include "HTDocument.h"
#include "HTTP.h"
#include "Navigate.h"

namespace {

// The address a form sends to: its ACTION, else the document's own address. A query made of
// the fields takes the place of the address's own query and fragment.
std::string TargetOf(const HTDocument *d, int32_t form, bool forQuery) {
    const HTElement &f = d->elements[form];
    std::string address(HTElement_href(d, &f), f.href_length);
    if (address.empty() && d->anchor && d->anchor->address) address = d->anchor->address;
    return forQuery ? address.substr(0, address.find_first_of("?#")) : address;
}

// Owns a ByteBuffer for one submission.
struct Buffer {
    ByteBuffer *b = ByteBuffer_new();  // reports when it fails
    ~Buffer() { ByteBuffer_free(b); }
    std::string text() const { return b ? std::string(ByteBuffer_data(b), size_t(ByteBuffer_length(b))) : std::string(); }
};

// Clears the post request's body and type whichever way the load ends.
struct PostBody {
    HTRequest *request;
    PostBody(HTRequest *r, const std::string &body) : request(r) {
        request->post_content_type = HTAtom_for("application/x-www-form-urlencoded");
        HTSetFormData(body.data(), body.size());
    }
    ~PostBody() {
        HTSetFormData(nullptr, 0);
        request->post_content_type = nullptr;
    }
};

}  // namespace

int HTDocument_submitForm(Plan *window, int32_t element, const HTPoint *point) {
    HTDocument *d = window ? window->document : nullptr;
    const int32_t form = HTForm_formOf(d, element);
    if (form < 0) return -1;
    const bool post = d->elements[form].form_method == METHOD_POST;
    std::string target = TargetOf(d, form, !post);
    Buffer pairs;
    if (!pairs.b || HTForm_encode(d, element, point, pairs.b) != 0) return -1;
    if (!post) {
        std::string address = target + "?" + pairs.text();
        return HTML_LoadAddress(window, address.c_str(), 1, 0, 1, 0);
    }
    if (!window->post_request) return -1;
    const std::string body = pairs.text();
    PostBody sending(window->post_request, body);
    return HTML_LoadAddress(window, target.c_str(), 1, 1, 1, 0);
}

int HTDocument_submitIndex(Plan *window, int32_t element) {
    HTDocument *d = window ? window->document : nullptr;
    const int32_t form = HTForm_formOf(d, element);
    if (form < 0 || !d->elements[element].control) return -1;
    const FormControl *c = d->elements[element].control;
    const FormControl_Hooks &hooks = FormControl_hooks();
    std::string keywords;
    if (c->window && hooks.getText) {
        size_t n = 0;
        char *text = hooks.getText(c->window, &n);
        if (!text) return -1;
        keywords.assign(text, n);
        free(text);
    } else {
        keywords.assign(d->text + c->value_offset, c->value_length);
    }
    Buffer query;
    if (!query.b || ByteBuffer_putFormEncoded(query.b, keywords.data(), int32_t(keywords.size())) != 0) return -1;
    std::string address = TargetOf(d, form, true) + "?" + query.text();
    return HTML_LoadAddress(window, address.c_str(), 1, 0, 1, 0);
}
