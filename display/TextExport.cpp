// TextExport.cpp — the plain-text form of a document.
//
// The text is staged in a local block and handed to the buffer in large writes, so the cost per
// byte is one copy. Progress runs in a frame the user cannot cancel: the export is quick and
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
    explicit Writer(ByteBuffer *out) : out_(out) {}

    bool ok() const { return ok_; }
    int32_t column() const { return column_; }

    // Copies n bytes; the column follows them.
    void put(const char *p, int32_t n) {
        if (n > int32_t(sizeof stage_) - used_) {
            flush();
            if (n >= int32_t(sizeof stage_)) {
                if (ok_ && ByteBuffer_write(out_, p, n) != 0) ok_ = false;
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
        put("\r\n", 2);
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
        if (used_ > 0 && ok_ && ByteBuffer_write(out_, stage_, used_) != 0) ok_ = false;
        used_ = 0;
    }

  private:
    ByteBuffer *out_;
    bool ok_ = true;
    int32_t column_ = 0;
    int32_t used_ = 0;
    char stage_[32768];
};

}  // namespace

ByteBuffer *HTML_ExportPlainText(const HTDocument *document) {
    if (!document) return nullptr;
    ByteBuffer *out = ByteBuffer_new();  // reports when it fails
    if (!out) return nullptr;

    WaitFrameGuard frame(0, "Formatting plain text");
    WAIT_SetRange(0, 100, 100);

    Writer w(out);
    const StyleSheet *sheet = document->style_sheet;
    int64_t count = document->count;
    int64_t number = 0;
    int shown = -1;
    for (int32_t i = count > 0 ? 0 : -1; i >= 0 && w.ok(); i = document->elements[i].next) {
        const HTElement &e = document->elements[i];
        switch (e.kind) {
        case ELEMENT_TEXT:
            if (StyleSheet_flow(sheet, e.style))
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
            if (w.column() != 0 || !StyleSheet_flow(sheet, e.style)) w.lineEnd();
            break;
        case ELEMENT_TAB:
            w.tab();
            break;
        default:
            break;
        }
        // The gauge moves in whole percents; between them every 4096 elements keep it alive.
        ++number;
        int percent = int(number * 100 / count);
        if (percent != shown || (number & 4095) == 0) {
            shown = percent;
            WAIT_Update(percent);
        }
    }
    w.flush();
    if (!w.ok()) {
        ByteBuffer_free(out);
        return nullptr;
    }
    return out;
}
