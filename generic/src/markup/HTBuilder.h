// HTBuilder.h — the document layer as the library's presenting streams see it: the builder
// operations through which the HTML stream and the plain-text stream make a document while a
// page arrives, and the converters that turn a GIF file or an X bitmap into the image being
// loaded ("www/inline_image") or into a page showing it. Exports HTBuilder_ and HTDocHandle.
//
// Both live in the layer above the library (HTDocument.h, ImageSink.h), which hands them over
// here once at start-up: FrontEnd_register does it for every program. Until then nothing is
// built: create answers null, which a stream takes as "no document", the other operations do
// nothing, and no picture converter is offered.
#pragma once

#include <cstddef>

#include "HTFormat.h"

struct HTDocAnchor;

// A document being built: only a token, since one document is built at a time.
typedef void *HTDocHandle;

// The operations, each as the document layer's HTDocument_ operation of the same name.
struct HTBuilder_Hooks {
    HTDocHandle (*create)(HTDocAnchor *anchor, HTRequest *request);  // HTDocument_new
    void (*beginAppend)(HTDocHandle h);
    void (*setStyle)(HTDocHandle h, int style);
    void (*appendCharacter)(HTDocHandle h, char c);
    void (*appendBlock)(HTDocHandle h, const char *bytes, size_t n, int newlinesAsSpaces);
    void (*appendText)(HTDocHandle h, const char *text);
    void (*beginAnchor)(HTDocHandle h, const char *href, const char *name);
    void (*endAnchor)(HTDocHandle h);
    void (*appendImage)(HTDocHandle h, const char *src, const char *align, int ismap, const char *alt);
    void (*appendRule)(HTDocHandle h);
    void (*lineBreak)(HTDocHandle h);
    void (*paragraph)(HTDocHandle h);
    void (*appendTab)(HTDocHandle h);
    void (*beginBold)(HTDocHandle h);
    void (*endBold)(HTDocHandle h);
    void (*beginItalic)(HTDocHandle h);
    void (*endItalic)(HTDocHandle h);
    void (*beginUnderline)(HTDocHandle h);
    void (*endUnderline)(HTDocHandle h);
    void (*beginFixed)(HTDocHandle h);
    void (*endFixed)(HTDocHandle h);
    void (*beginList)(HTDocHandle h, int list_kind);
    void (*endList)(HTDocHandle h);
    void (*listItem)(HTDocHandle h);
    void (*beginGlossary)(HTDocHandle h);
    void (*endGlossary)(HTDocHandle h);
    void (*glossaryTerm)(HTDocHandle h);
    void (*glossaryDefinition)(HTDocHandle h);
    void (*beginForm)(HTDocHandle h, const char *action, const char *method);
    void (*endForm)(HTDocHandle h);
    void (*appendInput)(HTDocHandle h, int checked, int disabled, const char *max, const char *min,
                        const char *name, const char *size, const char *type, const char *value,
                        const char *maxlength, const char *align, const char *src);
    void (*beginSelect)(HTDocHandle h, const char *name, int multiple, const char *size);
    void (*appendOption)(HTDocHandle h, int selected, const char *value);
    void (*endSelect)(HTDocHandle h);
    void (*beginTextArea)(HTDocHandle h, const char *cols, const char *name, const char *rows);
    void (*endTextArea)(HTDocHandle h);
    void (*appendIndexPrompt)(HTDocHandle h, const char *action);
    void (*endAppend)(HTDocHandle h);
    void (*abort)(HTDocHandle h, int error);

    // Converters of "image/gif" and "image/x-xbitmap" to "www/inline_image", and to a page of
    // that one picture ("www/present"); without them the conversions are not offered.
    HTConverter gifToInlineImage;
    HTConverter xbmToInlineImage;
    HTConverter gifToPage;
    HTConverter xbmToPage;
};

// Installs the document layer's operations (a null entry does nothing; null: none at all).
// The operations in force, every one set (the converters may be null), are HTBuilder_hooks().
void HTBuilder_setHooks(const HTBuilder_Hooks *hooks);
const HTBuilder_Hooks &HTBuilder_hooks(void);
