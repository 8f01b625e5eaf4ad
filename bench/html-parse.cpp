// html-parse.cpp — times the SGML parser alone and the parser feeding the HTML stream and the
// document builder, on one HTML file, as pxdump will run them.
//
// html-parse FILE reads the file into memory, then feeds it in 4096-byte blocks (as the file
// copy loop does) into the parser with a markup sink that only counts: first with a fresh
// page-source buffer, which grows to the page's size on the way, then again with the grown
// buffer; and last into the converter that shows pages (parser, HTML stream, builder). Prints
// the element count and the wall-clock and CPU milliseconds of the three on one line.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "ByteBuffer.h"
#include "FrontEnd.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTInit.h"
#include "HTML.h"
#include "HTMLDTD.h"
#include "Plan.h"
#include "Prefs.h"
#include "SGML.h"

namespace {

double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long g_calls = 0;

const HTMarkupSinkClass kCounter = {
    {"counter", [](HTSink *) {}, [](HTSink *, int) {}, [](HTSink *, char) { ++g_calls; },
     [](HTSink *, const char *) { ++g_calls; }, [](HTSink *, const char *, int) { ++g_calls; }},
    [](HTMarkupSink *, int, const char *, const char *const *) { ++g_calls; },
    [](HTMarkupSink *, int) { ++g_calls; },
    [](HTMarkupSink *, int) { ++g_calls; },
    [](HTMarkupSink *, uint32_t) { ++g_calls; },
};

void Feed(HTSink *sink, const std::string &page) {
    for (size_t at = 0; at < page.size(); at += 4096) {
        size_t n = page.size() - at < 4096 ? page.size() - at : 4096;
        sink->isa->put_block(sink, page.data() + at, static_cast<int>(n));
    }
    sink->isa->free(sink);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: html-parse FILE\n");
        return 2;
    }
    std::string page;
    if (FILE *f = fopen(argv[1], "rb")) {
        char buffer[65536];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) page.append(buffer, n);
        fclose(f);
    } else {
        perror(argv[1]);
        return 1;
    }
    FrontEnd table = FrontEnd_unattended();
    if (FrontEnd_register(&table) != 0) return 1;
    Prefs_SetDefaults();
    const char *address = "http://bench/page.html";

    ByteBuffer *source = ByteBuffer_new();
    HTLoadContext context{source, nullptr, 0};
    HTLoadContext_set(&context);

    HTMarkupSink counter;
    counter.isa = &kCounter;
    auto t0 = std::chrono::steady_clock::now();
    double c0 = CpuMs();
    Feed(SGML_new(&HTML_dtd, &counter), page);
    double first_cpu = CpuMs() - c0;
    double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    g_calls = 0;
    t0 = std::chrono::steady_clock::now();
    c0 = CpuMs();
    Feed(SGML_new(&HTML_dtd, &counter), page);
    double parse_cpu = CpuMs() - c0;
    double parse = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    Plan *plan = Plan_new(PLAN_KIND_HTML);
    HTRequest *request = HTRequest_new();
    request->anchor = HTAnchor_parent(HTAnchor_findAddress(address));
    HTDocument_setTarget(plan, address, ByteBuffer_new());
    t0 = std::chrono::steady_clock::now();
    c0 = CpuMs();
    Feed(HTMLPresent(request, nullptr, HTAtom_for("text/html"), WWW_PRESENT(), nullptr), page);
    double show_cpu = CpuMs() - c0;
    double show = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    HTDocument *d = HTDocument_completed();

    printf("bytes %zu calls %ld elements %d first %.1f %.1f parse %.1f %.1f show %.1f %.1f\n", page.size(),
           g_calls, d ? d->count : -1, first, first_cpu, parse, parse_cpu, show, show_cpu);
    return 0;
}
