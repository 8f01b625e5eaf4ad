// TextExport.h — a document as plain text: what Copy puts on the clipboard, what Save As
// writes as text and what pxdump prints.
#pragma once

struct ByteBuffer;
struct HTDocument;

enum { TEXT_EXPORT_WIDTH = 72 };  // flowing text is wrapped to this many columns

// A new buffer with the document's text, lines ended by CR LF: flowing text wrapped at 72
// columns, preformatted text as it is with tabs as TAB characters, rules as 72 "-". Null when
// no buffer could be made (reported). The caller frees it with ByteBuffer_free.
ByteBuffer *HTML_ExportPlainText(const HTDocument *document);
