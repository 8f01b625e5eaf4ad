// BuilderRecorder.cpp — the document builder's operations, recorded instead of carried out.
#include "BuilderRecorder.h"

#include "HTDocument.h"

namespace {

// Replaces the document builder with functions of the same names that write down each call as text
// and build no document. The functions share one list, reached through BuilderCalls, and ignore
// the handle they are given, so calls made for two documents land in one sequence. A test runs the
// code that drives the builder, then compares BuilderTrace or the list itself with the calls it
// expects. The list lasts as long as the process, so BuilderClear has to run between cases or
// earlier calls stay in front.
int g_handle;

// Building a std::string from a null pointer is undefined, so null is replaced first. An empty
// string stays empty, which keeps appendText() distinct from appendText(-), but a real "-" looks
// the same as null.
std::string Arg(const char *s) { return s ? s : "-"; }

void Call(const std::string &what) { BuilderCalls().push_back(what); }

}  // namespace

// Returned by reference because Call and HTDocument_appendCharacter change the list through it.
std::vector<std::string> &BuilderCalls() {
    static std::vector<std::string> calls;
    return calls;
}

std::string BuilderTrace() {
    std::string out;
    // The separator goes in only once out holds something: "new" and "T:ab" give "new | T:ab".
    // Text that itself contains " | " is not escaped.
    for (const std::string &c : BuilderCalls()) out += (out.empty() ? "" : " | ") + c;
    return out;
}

void BuilderClear() { BuilderCalls().clear(); }

HTDocHandle HTDocument_new(HTDocAnchor *, HTRequest *) {
    Call("new");
    // The address serves only as a non-null token, and every call returns the same one.
    return &g_handle;
}
void HTDocument_beginAppend(HTDocHandle) { Call("beginAppend"); }
void HTDocument_setStyle(HTDocHandle, int style) { Call("setStyle " + std::to_string(style)); }
void HTDocument_appendCharacter(HTDocHandle, char c) {
    std::vector<std::string> &calls = BuilderCalls();
    // After "new", the characters a and b first push "T:a" and then extend it to "T:ab". Any other
    // call in between ends the run. The empty check must come first, since back() on an empty list
    // is undefined.
    if (!calls.empty() && calls.back().compare(0, 2, "T:") == 0)
        calls.back() += c;
    else
        calls.push_back(std::string("T:") + c);
}
// Recorded under its own name, so it never joins a run of single characters, and a character after
// it starts a new "T:" entry.
void HTDocument_appendText(HTDocHandle, const char *text) { Call("appendText(" + Arg(text) + ")"); }
void HTDocument_beginAnchor(HTDocHandle, const char *href, const char *name) {
    Call("beginAnchor(" + Arg(href) + "," + Arg(name) + ")");
}
void HTDocument_endAnchor(HTDocHandle) { Call("endAnchor"); }
void HTDocument_appendImage(HTDocHandle, const char *src, const char *align, int ismap, const char *alt) {
    Call("appendImage(" + Arg(src) + "," + Arg(align) + "," + std::to_string(ismap) + "," + Arg(alt) + ")");
}
void HTDocument_appendRule(HTDocHandle) { Call("appendRule"); }
void HTDocument_lineBreak(HTDocHandle) { Call("lineBreak"); }
void HTDocument_paragraph(HTDocHandle) { Call("paragraph"); }
void HTDocument_beginBold(HTDocHandle) { Call("beginBold"); }
void HTDocument_endBold(HTDocHandle) { Call("endBold"); }
void HTDocument_beginItalic(HTDocHandle) { Call("beginItalic"); }
void HTDocument_endItalic(HTDocHandle) { Call("endItalic"); }
void HTDocument_beginUnderline(HTDocHandle) { Call("beginUnderline"); }
void HTDocument_endUnderline(HTDocHandle) { Call("endUnderline"); }
void HTDocument_beginFixed(HTDocHandle) { Call("beginFixed"); }
void HTDocument_endFixed(HTDocHandle) { Call("endFixed"); }
void HTDocument_beginList(HTDocHandle, int kind) { Call("beginList " + std::to_string(kind)); }
void HTDocument_endList(HTDocHandle) { Call("endList"); }
void HTDocument_listItem(HTDocHandle) { Call("listItem"); }
void HTDocument_beginGlossary(HTDocHandle) { Call("beginGlossary"); }
void HTDocument_endGlossary(HTDocHandle) { Call("endGlossary"); }
void HTDocument_glossaryTerm(HTDocHandle) { Call("glossaryTerm"); }
void HTDocument_glossaryDefinition(HTDocHandle) { Call("glossaryDefinition"); }
void HTDocument_beginForm(HTDocHandle, const char *action, const char *method) {
    Call("beginForm(" + Arg(action) + "," + Arg(method) + ")");
}
void HTDocument_endForm(HTDocHandle) { Call("endForm"); }
void HTDocument_appendInput(HTDocHandle, int checked, int disabled, const char *max, const char *min,
                            const char *name, const char *size, const char *type, const char *value,
                            const char *maxlength, const char *align, const char *src) {
    // Values follow the parameter order, max before min and maxlength after value. A checked box
    // named n with value on, the rest null or 0, reads appendInput(1,0,-,-,n,-,checkbox,on,-,-,-).
    Call("appendInput(" + std::to_string(checked) + "," + std::to_string(disabled) + "," + Arg(max) + "," +
         Arg(min) + "," + Arg(name) + "," + Arg(size) + "," + Arg(type) + "," + Arg(value) + "," +
         Arg(maxlength) + "," + Arg(align) + "," + Arg(src) + ")");
}
void HTDocument_beginSelect(HTDocHandle, const char *name, int multiple, const char *size) {
    Call("beginSelect(" + Arg(name) + "," + std::to_string(multiple) + "," + Arg(size) + ")");
}
void HTDocument_appendOption(HTDocHandle, int selected, const char *value) {
    Call("appendOption(" + std::to_string(selected) + "," + Arg(value) + ")");
}
void HTDocument_endSelect(HTDocHandle) { Call("endSelect"); }
void HTDocument_beginTextArea(HTDocHandle, const char *cols, const char *name, const char *rows) {
    Call("beginTextArea(" + Arg(cols) + "," + Arg(name) + "," + Arg(rows) + ")");
}
void HTDocument_endTextArea(HTDocHandle) { Call("endTextArea"); }
void HTDocument_appendIndexPrompt(HTDocHandle, const char *action) { Call("appendIndexPrompt(" + Arg(action) + ")"); }
void HTDocument_endAppend(HTDocHandle) { Call("endAppend"); }
void HTDocument_abort(HTDocHandle, int error) { Call("abort " + std::to_string(error)); }
