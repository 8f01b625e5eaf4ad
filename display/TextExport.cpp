// TextExport.cpp — the plain-text form of a document.
//
// The text is staged in a local block and handed on in large writes, so the cost per byte is
// one copy; a caller that only passes the text on (pxdump) gets the pieces directly and never
// holds the whole. Progress runs in a frame the user cannot cancel: the export is quick and
// its callers (Copy, Save As) have nothing sensible to do with half a text.

#include "TextExport.h"

#include <cstdint>
#include <cstring>

#include "ByteBuffer.h"
#include "HTDocument.h"
#include "StyleSheet.h"
#include "WAIT.h"

namespace {

const char kRule[] = "------------------------------------------------------------------------";
static_assert(sizeof kRule == TEXT_EXPORT_WIDTH + 1, "a rule is one line of dashes");

class Writer {
  public:
    Writer(const char *lineEnd, TextExportWriter write, void *context)
        : write_(write), context_(context), lineEnd_(lineEnd), lineEndLength_(int32_t(strlen(lineEnd))) {}

    bool ok() const { return ok_; }
    int32_t column() const { return column_; }

    // Copies n bytes; the column follows them.
    void put(const char *p, int32_t n) {
        if (n > int32_t(sizeof stage_) - used_) {
            flush();
            if (n >= int32_t(sizeof stage_)) {
                if (ok_ && write_(context_, p, size_t(n)) != 0) ok_ = false;
                column_ += n;
                return;
            }
        }
        memcpy(stage_ + used_, p, size_t(n));
        used_ += n;
        column_ += n;
    }

    void tab() {
        put("\t", 1);
        --column_;  // a TAB does not advance the column
    }

    void lineEnd() {
        put(lineEnd_, lineEndLength_);
        column_ = 0;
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
    TextExportWriter write_;
    void *context_;
    const char *lineEnd_;
    int32_t lineEndLength_;
    bool ok_ = true;
    int32_t column_ = 0;
    int32_t used_ = 0;
    char stage_[TEXT_EXPORT_PIECE];
};

int ToBuffer(void *context, const char *bytes, size_t count) {
    return ByteBuffer_write(static_cast<ByteBuffer *>(context), bytes, int32_t(count));
}

}  // namespace

int TextExport_WritePlainText(const HTDocument *document, const char *lineEnd, TextExportWriter write,
                        void *context) {
    if (!document || !write) return -1;
    WaitFrameGuard frame(0, "Formatting plain text");
    WAIT_SetRange(0, 100, 100);

    Writer w(lineEnd ? lineEnd : "\r\n", write, context);
    const StyleSheet *sheet = document->style_sheet;
    bool flows[STYLE_COUNT];
    for (int style = 0; style < STYLE_COUNT; ++style) flows[style] = StyleSheet_flow(sheet, style) != 0;
    auto flow = [&](int style) { return style < STYLE_COUNT ? flows[style] : StyleSheet_flow(sheet, style) != 0; };
    int64_t count = document->count;
    int64_t number = 0;
    int64_t nextPercentAt = 0;  // the element number from which the percentage is higher
    for (int32_t i = count > 0 ? 0 : -1; i >= 0 && w.ok(); i = document->elements[i].next) {
        const HTElement &e = document->elements[i];
        switch (e.kind) {
        case ELEMENT_TEXT:
            if (flow(e.style))
                w.wrap(HTElement_text(document, &e), e.text_length);
            else
                w.put(HTElement_text(document, &e), e.text_length);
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
