// RecordingSinks.h — sinks for tests that write down what they receive.
//
// MarkupRecorder writes a markup stream as one string: text as it is, a start as
// {NAME ATTR="value" FLAG}, an end as {/NAME}, an entity as {&number}, a character reference
// as {#code point}, the end of data as
// {free} or {abort}. A value handed over for an attribute that was not present is recorded as
// {stale ...}, since no sink may ever see one. ByteRecorder keeps the bytes of a byte sink.
#pragma once

#include <string>

#include "HTMLDTD.h"
#include "SGML.h"

struct MarkupRecorder : HTMarkupSink {
    std::string log;
    bool ended = false;

    MarkupRecorder() { isa = &Class(); }

    static MarkupRecorder *Of(HTSink *s) { return static_cast<MarkupRecorder *>(s); }

    static const HTMarkupSinkClass &Class() {
        static const HTMarkupSinkClass c = {
            {"recorder",
             [](HTSink *s) { Of(s)->log += "{free}", Of(s)->ended = true; },
             [](HTSink *s, int e) { Of(s)->log += "{abort " + std::to_string(e) + "}", Of(s)->ended = true; },
             [](HTSink *s, char ch) { Of(s)->log += ch; },
             [](HTSink *s, const char *str) { Of(s)->log += str; },
             [](HTSink *s, const char *b, int n) { Of(s)->log.append(b, static_cast<size_t>(n)); }},
            [](HTMarkupSink *s, int element, const char *present, const char *const *value) {
                const HTTag &tag = HTML_dtd.tags[element];
                std::string &log = Of(s)->log;
                log += "{";
                log += tag.name;
                for (int i = 0; i < tag.number_of_attributes; ++i) {
                    if (!present[i]) {
                        if (value[i]) log += std::string(" stale ") + tag.attributes[i];
                        continue;
                    }
                    log += std::string(" ") + tag.attributes[i];
                    if (value[i]) log += std::string("=\"") + value[i] + "\"";
                }
                log += "}";
            },
            [](HTMarkupSink *s, int element) { Of(s)->log += std::string("{/") + HTML_dtd.tags[element].name + "}"; },
            [](HTMarkupSink *s, int entity) { Of(s)->log += "{&" + std::to_string(entity) + "}"; },
            [](HTMarkupSink *s, uint32_t code) { Of(s)->log += "{#" + std::to_string(code) + "}"; },
        };
        return c;
    }
};

struct ByteRecorder : HTSink {
    std::string bytes;
    int frees = 0;
    int aborts = 0;

    ByteRecorder() { isa = &Class(); }

    static ByteRecorder *Of(HTSink *s) { return static_cast<ByteRecorder *>(s); }

    static const HTSinkClass &Class() {
        static const HTSinkClass c = {
            "bytes",
            [](HTSink *s) { ++Of(s)->frees; },
            [](HTSink *s, int) { ++Of(s)->aborts; },
            [](HTSink *s, char ch) { Of(s)->bytes += ch; },
            [](HTSink *s, const char *str) { Of(s)->bytes += str; },
            [](HTSink *s, const char *b, int n) { Of(s)->bytes.append(b, static_cast<size_t>(n)); },
        };
        return c;
    }
};
