// TextExport.cpp — the plain-text form of a document.
//
// The text is staged in a local block and handed on in large writes, so the cost per byte is
// one copy; a caller that only passes the text on (pxdump) gets the pieces directly and never
// holds the whole. Progress runs in a frame the user cannot cancel: the export is quick and
// its callers (Copy, Save As) have nothing sensible to do with half a text.

#include "TextExport.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <string>

#include "ByteBuffer.h"
#include "HTDocument.h"
#include "HTForm.h"
#include "StyleSheet.h"
#include "WAIT.h"

namespace {

const char kRule[] = "------------------------------------------------------------------------";
static_assert(sizeof kRule == TEXT_EXPORT_WIDTH + 1, "a rule is one line of dashes");

class Writer {
  public:
    Writer(const char *lineEnd, TextExportWriter write, void *context, TextExportMark *marks, size_t markCount)
        : write_(write), context_(context), lineEnd_(lineEnd), lineEndLength_(int32_t(strlen(lineEnd))),
          marks_(marks), markCount_(markCount) {}

    bool ok() const { return ok_; }
    int32_t column() const { return column_; }

    // The text run whose characters the next puts copy (null: none); the marks of a run that
    // ends without reaching them came out nowhere.
    void beginRun(int32_t element, const char *text) {
        element_ = element;
        run_ = text;
    }
    void endRun() {
        for (; nextMark_ < markCount_ && marks_[nextMark_].element == element_; ++nextMark_)
            marks_[nextMark_].line = marks_[nextMark_].column = -1;
        run_ = nullptr;
    }

    // Copies n bytes; the column follows them.
    void put(const char *p, int32_t n) {
        if (run_) placeMarks(p, n);
        if (n > int32_t(sizeof stage_) - used_) {
            flush();
            if (n >= int32_t(sizeof stage_)) {
                if (ok_ && write_(context_, p, size_t(n)) != 0) ok_ = false;
                column_ += n;
                lineBytes_ += n;
                return;
            }
        }
        memcpy(stage_ + used_, p, size_t(n));
        used_ += n;
        column_ += n;
        lineBytes_ += n;
    }

    void tab() {
        put("\t", 1);
        --column_;  // a TAB does not advance the column
    }

    void lineEnd() {
        put(lineEnd_, lineEndLength_);
        column_ = 0;
        lineBytes_ = 0;
        ++line_;
    }

    // Flowing text, broken at spaces so that no line passes the width.
    void wrap(const char *p, int32_t n) {
        while (n > 0) {
            if (column_ + n <= TEXT_EXPORT_WIDTH) {
                put(p, n);
                return;
            }
            // The first character that does not fit, then left to a space after the first one.
            int32_t j = TEXT_EXPORT_WIDTH - column_;
            while (j > 0 && p[j] != ' ') --j;
            if (j > 0) {
                put(p, j + 1);
                p += j + 1;
                n -= j + 1;
                lineEnd();
            } else if (column_ != 0) {
                lineEnd();
            } else {
                put(p, TEXT_EXPORT_WIDTH);
                p += TEXT_EXPORT_WIDTH;
                n -= TEXT_EXPORT_WIDTH;
                lineEnd();
            }
        }
    }

    void flush() {
        if (used_ > 0 && ok_ && write_(context_, stage_, size_t(used_)) != 0) ok_ = false;
        used_ = 0;
    }

  private:
    // Marks of the current run whose characters lie among the n at p come out here.
    void placeMarks(const char *p, int32_t n) {
        const int32_t from = int32_t(p - run_);
        for (; nextMark_ < markCount_ && marks_[nextMark_].element == element_ &&
               marks_[nextMark_].offset >= from && marks_[nextMark_].offset < from + n;
             ++nextMark_) {
            marks_[nextMark_].line = line_;
            marks_[nextMark_].column = lineBytes_ + (marks_[nextMark_].offset - from);
        }
    }

    TextExportWriter write_;
    void *context_;
    const char *lineEnd_;
    int32_t lineEndLength_;
    bool ok_ = true;
    int32_t column_ = 0;
    int32_t line_ = 0;
    int32_t lineBytes_ = 0;  // bytes of the current line so far (a TAB counts here, not in the column)
    int32_t used_ = 0;
    TextExportMark *marks_;
    size_t markCount_;
    size_t nextMark_ = 0;
    int32_t element_ = -1;
    const char *run_ = nullptr;
    char stage_[TEXT_EXPORT_PIECE];
};

// A field's initial text padded with "_" to its columns, between brackets.
std::string Boxed(const char *text, size_t n, int32_t columns, bool hidden) {
    std::string s = "[";
    s += hidden ? std::string(n, '*') : std::string(text, n);
    if (columns > 0 && n < size_t(columns)) s.append(size_t(columns) - n, '_');
    return s + "]";
}

// The lines of a text area: its text cut at CR LF (or a lone CR or LF), at least rows of them.
std::vector<std::string> AreaLines(const char *text, size_t n, int32_t columns, int32_t rows) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t k = 0; k <= n; ++k) {
        if (k < n && text[k] != '\r' && text[k] != '\n') continue;
        lines.push_back(Boxed(text + start, k - start, columns, false));
        if (k + 1 < n && text[k] == '\r' && text[k + 1] == '\n') ++k;
        start = k + 1;
    }
    if (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n')) lines.pop_back();  // no empty last line
    while (lines.size() < size_t(rows > 0 ? rows : 1)) lines.push_back(Boxed("", 0, columns, false));
    return lines;
}

// How a field reads as text; empty for fields that show nothing (hidden fields).
std::vector<std::string> FieldText(const HTDocument *d, const HTElement &e) {
    const FormControl *c = e.control;
    if (!c) return {};
    const char *value = d->text + c->value_offset;
    auto option = [&](const FormOption &o) { return std::string(d->text + o.label_offset, o.label_length); };
    switch (e.kind) {
    case ELEMENT_TEXT_FIELD:
    case ELEMENT_PASSWORD:
        if (e.kind == ELEMENT_TEXT_FIELD && c->multi_line)
            return AreaLines(value, c->value_length, c->columns, c->rows);
        return {Boxed(value, c->value_length, c->columns, e.kind == ELEMENT_PASSWORD)};
    case ELEMENT_TEXTAREA:
        return AreaLines(value, c->value_length, c->columns, c->rows);
    case ELEMENT_CHECKBOX:
        return {c->initial_check ? "[X]" : "[ ]"};
    case ELEMENT_RADIO:
        return {c->initial_check ? "(*)" : "( )"};
    case ELEMENT_SUBMIT:
    case ELEMENT_RESET:
        return {"[" + std::string(d->text + c->caption_offset, c->caption_length) + "]"};
    case ELEMENT_IMAGE_BUTTON:
        return {"[Submit form]"};
    case ELEMENT_DROPDOWN:
    case ELEMENT_LISTBOX:
    case ELEMENT_MULTI_LISTBOX: {
        std::string shown;
        int32_t last = -1;  // a single list shows the last option marked, as its control does
        for (int32_t k = 0; k < c->option_count; ++k) {
            if (!c->options[k].selected) continue;
            if (e.kind != ELEMENT_MULTI_LISTBOX) {
                last = k;
                continue;
            }
            if (!shown.empty()) shown += ", ";
            shown += option(c->options[k]);
        }
        if (last >= 0) shown = option(c->options[last]);
        return {"[" + shown + "]"};
    }
    default:
        return {};
    }
}

int ToBuffer(void *context, const char *bytes, size_t count) {
    return ByteBuffer_write(static_cast<ByteBuffer *>(context), bytes, int32_t(count));
}

}  // namespace

namespace {

int Export(const HTDocument *document, const char *lineEnd, TextExportWriter write, void *context, bool fields,
           TextExportMark *marks, size_t markCount) {
    if (!document || !write) return -1;
    for (size_t k = 0; k < markCount; ++k) marks[k].line = marks[k].column = -1;
    WaitFrameGuard frame(0, "Formatting plain text");
    WAIT_SetRange(0, 100, 100);

    Writer w(lineEnd ? lineEnd : "\r\n", write, context, marks, marks ? markCount : 0);
    const StyleSheet *sheet = document->style_sheet;
    bool flows[STYLE_COUNT];
    for (int style = 0; style < STYLE_COUNT; ++style) flows[style] = StyleSheet_flow(sheet, style) != 0;
    auto flow = [&](int style) { return style < STYLE_COUNT ? flows[style] : StyleSheet_flow(sheet, style) != 0; };
    int64_t count = document->count;
    int64_t number = 0;
    int64_t nextPercentAt = 0;  // the element number from which the percentage is higher
    bool spaceAfterField = false;  // the last thing written on the line was a field
    for (int32_t i = count > 0 ? 0 : -1; i >= 0 && w.ok(); i = document->elements[i].next) {
        const HTElement &e = document->elements[i];
        // A field stands apart from the text and the fields beside it by one space.
        if (e.kind == ELEMENT_TEXT && spaceAfterField && e.text_length > 0 && HTElement_text(document, &e)[0] != ' ' &&
            w.column() > 0)
            w.put(" ", 1);
        if (e.kind == ELEMENT_TEXT || e.kind == ELEMENT_VSPACE || e.kind == ELEMENT_RULE || e.kind == ELEMENT_BREAK)
            spaceAfterField = false;
        switch (e.kind) {
        case ELEMENT_TEXT:
            w.beginRun(i, HTElement_text(document, &e));
            if (flow(e.style))
                w.wrap(HTElement_text(document, &e), e.text_length);
            else
                w.put(HTElement_text(document, &e), e.text_length);
            w.endRun();
            break;
        case ELEMENT_VSPACE:
            for (int k = 0; k < e.space_count; ++k) w.lineEnd();
            break;
        case ELEMENT_RULE:
            w.lineEnd();
            w.put(kRule, TEXT_EXPORT_WIDTH);
            w.lineEnd();
            break;
        case ELEMENT_BREAK:
            if (w.column() != 0 || !flow(e.style)) w.lineEnd();
            break;
        case ELEMENT_TAB:
            w.tab();
            break;
        default:
            if (!fields) break;
            {
                std::vector<std::string> lines = FieldText(document, e);
                if (lines.empty()) break;
                if (spaceAfterField && w.column() > 0) w.put(" ", 1);
                for (size_t k = 0; k < lines.size(); ++k) {
                    const int32_t n = int32_t(lines[k].size());
                    if (k > 0 || (w.column() > 0 && w.column() + n > TEXT_EXPORT_WIDTH)) w.lineEnd();
                    w.put(lines[k].data(), n);
                }
                // What follows a field of several lines starts a line of its own.
                if (lines.size() > 1) w.lineEnd();
                spaceAfterField = lines.size() == 1;
            }
            break;
        }
        // The gauge moves in whole percents; between them every 4096 elements keep it alive.
        ++number;
        if (number >= nextPercentAt || (number & 4095) == 0) {
            int percent = int(number * 100 / count);
            nextPercentAt = ((percent + 1) * count + 99) / 100;
            WAIT_Update(percent);
        }
    }
    w.flush();
    return w.ok() ? 0 : -1;
}

}  // namespace

int TextExport_WritePlainText(const HTDocument *document, const char *lineEnd, TextExportWriter write,
                              void *context) {
    return Export(document, lineEnd, write, context, false, nullptr, 0);
}

int TextExport_WriteMarked(const HTDocument *document, const char *lineEnd, TextExportWriter write, void *context,
                           TextExportMark *marks, size_t markCount) {
    return Export(document, lineEnd, write, context, false, marks, markCount);
}

int TextExport_WriteWithFields(const HTDocument *document, const char *lineEnd, TextExportWriter write,
                               void *context) {
    return Export(document, lineEnd, write, context, true, nullptr, 0);
}

ByteBuffer *HTML_ExportPlainText(const HTDocument *document) {
    if (!document) return nullptr;
    ByteBuffer *out = ByteBuffer_new();  // reports when it fails
    if (!out) return nullptr;
    // The text is about as long as the document's own; room for it up front spares the growth.
    int64_t expected = int64_t(document->text_used) + int64_t(document->text_used) / 8 + 1;
    if (expected > BYTEBUFFER_START && expected < INT32_MAX) ByteBuffer_reserve(out, int32_t(expected));
    if (TextExport_WritePlainText(document, "\r\n", ToBuffer, out) != 0) {
        ByteBuffer_free(out);
        return nullptr;
    }
    return out;
}
