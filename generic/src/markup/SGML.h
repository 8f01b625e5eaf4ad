// SGML.h — the markup sink interface and the SGML parser that feeds it.
//
// A markup sink is a byte sink whose class has three more operations, for elements and
// entities. The parser tokenizes bytes against a fixed element table and calls them; the
// present flags and values it passes belong to the parser and are valid only during the call.
#pragma once

#include <cstdint>

#include "HTFormat.h"

// Contents types of an element.
enum SGMLContent {
    SGML_EMPTY = 0,      // no end tag: never on the open-element stack
    SGML_LITERAL = 1,    // character data up to its own end tag
    SGML_MIXED = 4,      // text and elements, entities recognised
    SGML_CHARACTER = 6,  // character format: start and end passed on at once
};

struct HTTag {
    const char *name;               // upper case
    const char *const *attributes;  // sorted, found by binary search
    int number_of_attributes;
    SGMLContent contents;
};

struct SGML_dtd {
    const HTTag *tags;                  // the index is the element number; look-ups need no order
    int number_of_tags;
    const char *const *entity_names;    // the index is the entity number; looked up in any order
    int number_of_entities;
};

enum { SGML_MAX_ATTRIBUTES = 20 };

struct HTMarkupSink;
struct HTMarkupSinkClass : HTSinkClass {
    void (*start_element)(HTMarkupSink *me, int element_number, const char *present,
                          const char *const *value);
    void (*end_element)(HTMarkupSink *me, int element_number);
    void (*put_entity)(HTMarkupSink *me, int entity_number);
    // A character reference (&#233; or &#xE9;): the Unicode code point as written, which may
    // be 0, a surrogate or past U+10FFFF (any number too large is 0xFFFFFFFF). Optional: for a
    // class that leaves it null, a code point up to 255 reaches put_character as that byte and
    // any other as '?'.
    void (*put_reference)(HTMarkupSink *me, uint32_t code_point);
};

// A markup sink: its class pointer (isa) points to an HTMarkupSinkClass.
struct HTMarkupSink : HTSink {};

inline const HTMarkupSinkClass *HTMarkupSink_class(const HTMarkupSink *me) {
    return static_cast<const HTMarkupSinkClass *>(me->isa);
}

// The parser as a byte sink of class "SGMLParser" feeding target; null (reported) when it
// cannot be made. It empties the page-source buffer of the current load context and copies
// every byte it reads into it.
HTSink *SGML_new(const SGML_dtd *dtd, HTMarkupSink *target);
