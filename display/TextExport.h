// TextExport.h — a document as plain text: what Copy puts on the clipboard, what Save As
// writes as text and what pxdump prints.
// Exports HTML_ExportPlainText and TextExport_.
#pragma once

#include <cstddef>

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
