// fuzz_html.cpp — a page as a server sends it, through the stream stack the browser builds for
// its type (the SGML parser and the HTML stream, or the plain-text stream) into a document in
// a window's record, with its page source, and the document out as plain text.
//
// The first byte picks the type (HTML, HTML in UTF-8, plain text, plain text in UTF-8),
// whether the length is announced, and the size of the pieces the page arrives in; the rest is
// the page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzKit.h"
#include "HTAtom.h"
#include "HTFormat.h"

namespace {

struct Page {
    const char *type;
    const char *charset;
    bool announced;
    int chunk;
    std::string body;
};
Page g_page;

// The access method of "http" for these runs: the page goes into the request's stack as the
// HTTP client hands a body on, HTML through the CR LF filter.
int LoadPage(HTRequest *request) {
    request->content_charset = g_page.charset ? HTAtom_for(g_page.charset) : nullptr;
    HTContentLength = g_page.announced ? int64_t(g_page.body.size()) : 0;
    HTFormat type = HTAtom_for(g_page.type);
    HTSink *sink = HTStreamStack(type, request);
    if (!sink) return HTLoadError(request, 501, "no stack");
    if (type == HTAtom_for("text/html")) {
        HTSink *filter = NetToText(sink);
        if (!filter) {
            sink->isa->abort(sink, 0);
            request->output_stream = nullptr;
            return -1;
        }
        sink = filter;
    }
    for (size_t at = 0; at < g_page.body.size() && !HTInterrupted; at += size_t(g_page.chunk)) {
        size_t n = g_page.body.size() - at;
        if (n > size_t(g_page.chunk)) n = size_t(g_page.chunk);
        sink->isa->put_block(sink, g_page.body.data() + at, int(n));
    }
    if (HTInterrupted)
        sink->isa->abort(sink, 0);
    else
        sink->isa->free(sink);
    request->output_stream = nullptr;
    HTContentLength = 0;
    return HTInterrupted ? -1 : HT_LOAD_DONE;
}

HTAccessMethod g_method = {"http", LoadPage, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    static bool registered = false;
    if (!registered) {
        HTRegisterProtocol(&g_method);  // ahead of the real client
        registered = true;
    }
    static const char *const kTypes[][2] = {
        {"text/html", nullptr}, {"text/html", "utf-8"}, {"text/plain", nullptr}, {"text/plain", "utf-8"}};
    uint8_t choice = data[0];
    g_page.type = kTypes[choice & 3][0];
    g_page.charset = kTypes[choice & 3][1];
    g_page.announced = (choice & 4) != 0;
    g_page.chunk = fuzzkit::ChunkSize(choice >> 3);
    g_page.body.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    fuzzkit::LoadAndExport("http://fuzz.example/page.html");
    return 0;
}
