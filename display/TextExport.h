// TextExport.h — a document as plain text: what Copy puts on the clipboard, what Save As
// writes as text and what pxdump prints.
// Exports HTML_ExportPlainText and TextExport_.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteBuffer;
struct HTDocument;

enum { TEXT_EXPORT_WIDTH = 72 };  // flowing text is wrapped to this many columns
enum { TEXT_EXPORT_PIECE = 32768 };  // TextExport_WritePlainText hands its text on in pieces this large

// A new buffer with the document's text, lines ended by CR LF: flowing text wrapped at 72
// columns, preformatted text as it is with tabs as TAB characters, rules as 72 "-". Null when
// no buffer could be made (reported). The caller frees it with ByteBuffer_free.
ByteBuffer *HTML_ExportPlainText(const HTDocument *document);

// Where TextExport_WritePlainText puts the text: called with the text in pieces, in order; returns 0
// to go on, or -1 to stop the export.
typedef int (*TextExportWriter)(void *context, const char *bytes, size_t count);

// The same text as HTML_ExportPlainText, handed to write in pieces instead of collected, with
// lineEnd (such as "\r\n" or "\n") ending every line. Returns 0, or -1 when the writer
// stopped it (or for a null document or writer).
int TextExport_WritePlainText(const HTDocument *document, const char *lineEnd, TextExportWriter write,
                        void *context);

// A character of a text run whose place in the export is wanted: the run's element and the
// offset in it go in; the line (from 0) and the byte of that line (from 0) it comes out at come
// back, both -1
// when it did not come out.
struct TextExportMark {
    int32_t element, offset;
    int32_t line, column;
};

// TextExport_WritePlainText that also places marks (count of them, in the document's list order,
// as Find_SelectNext finds matches in turn).
int TextExport_WriteMarked(const HTDocument *document, const char *lineEnd, TextExportWriter write, void *context,
                           TextExportMark *marks, size_t count);

// The same, with every visible form field written where it stands, as a text terminal shows
// it, from the field's initial value: a text or password field "[value____]" filled with "_"
// to its columns (a password's characters as "*"), a text area one such line per row, a check
// box "[X]" or "[ ]", a radio button "(*)" or "( )", a list "[label]" (a multiple list its
// selected labels joined by ", "), a submit or reset button "[caption]", an image button
// "[Submit form]". A field that would pass the width starts a new line. pxdump prints this.
int TextExport_WriteWithFields(const HTDocument *document, const char *lineEnd, TextExportWriter write,
                               void *context);
