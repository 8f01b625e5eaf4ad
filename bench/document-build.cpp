// document-build.cpp — times the document builder and the plain-text export on a large page.
//
// document-build [MB] [HTML] makes a page of about MB megabytes (default 8) of paragraphs with
// bold words, links and preformatted blocks, writes it as HTML to the file HTML when given (for
// the peers), then feeds the same content through the builder operations the HTML stream calls
// (one appendCharacter per byte of text) and exports the result, once, as pxdump will. Prints
// the wall-clock and CPU milliseconds and the page faults of both steps on one line.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ByteBuffer.h"
#include "FrontEnd.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTMLDTD.h"
#include "Plan.h"
#include "Prefs.h"
#include "StyleSheet.h"
#include "TextExport.h"

namespace {

// One piece of the page: what the stream would call for it.
struct Piece {
    enum Kind { Text, Paragraph, Bold, EndBold, Link, EndLink, Pre, EndPre } kind;
    std::string text;
};

std::vector<Piece> MakePage(size_t bytes) {
    static const char *words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy",
                                  "dog", "while", "browsers", "render", "hypertext", "documents"};
    std::vector<Piece> page;
    size_t size = 0;
    unsigned seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    while (size < bytes) {
        page.push_back({Piece::Paragraph, ""});
        if (next() % 16 == 0) {
            std::string block;
            for (int line = 0; line < 20; ++line) block += "    code line " + std::to_string(line) + "\tvalue\n";
            page.push_back({Piece::Pre, ""});
            page.push_back({Piece::Text, block});
            page.push_back({Piece::EndPre, ""});
            size += block.size();
            continue;
        }
        int count = 40 + int(next() % 80);
        std::string run;
        for (int i = 0; i < count; ++i) {
            unsigned r = next();
            std::string word = words[(r >> 8) % 14];
            if (r % 23 == 0 || r % 29 == 0) {
                page.push_back({Piece::Text, run});
                run.clear();
                bool link = r % 23 == 0;
                page.push_back({link ? Piece::Link : Piece::Bold, link ? "http://example.org/" + word : ""});
                page.push_back({Piece::Text, word});
                page.push_back({link ? Piece::EndLink : Piece::EndBold, ""});
                run = " ";
            } else {
                run += word + (i % 11 == 10 ? "\n" : " ");
            }
            size += word.size() + 1;
        }
        page.push_back({Piece::Text, run});
    }
    return page;
}

void WriteHtml(const std::vector<Piece> &page, const char *path) {
    FILE *f = fopen(path, "wb");
    if (!f) return;
    fputs("<html><head><title>bench</title></head><body>\n", f);
    for (const Piece &p : page) {
        switch (p.kind) {
        case Piece::Text: fputs(p.text.c_str(), f); break;
        case Piece::Paragraph: fputs("\n<p>", f); break;
        case Piece::Bold: fputs("<b>", f); break;
        case Piece::EndBold: fputs("</b>", f); break;
        case Piece::Link: fprintf(f, "<a href=\"%s\">", p.text.c_str()); break;
        case Piece::EndLink: fputs("</a>", f); break;
        case Piece::Pre: fputs("<pre>", f); break;
        case Piece::EndPre: fputs("</pre>", f); break;
        }
    }
    fputs("</body></html>\n", f);
    fclose(f);
}

void Feed(HTDocHandle h, const std::vector<Piece> &page) {
    for (const Piece &p : page) {
        switch (p.kind) {
        case Piece::Text:
            for (char c : p.text) HTDocument_appendCharacter(h, c);
            break;
        case Piece::Paragraph: HTDocument_paragraph(h); break;
        case Piece::Bold: HTDocument_beginBold(h); break;
        case Piece::EndBold: HTDocument_endBold(h); break;
        case Piece::Link: HTDocument_beginAnchor(h, p.text.c_str(), nullptr); break;
        case Piece::EndLink: HTDocument_endAnchor(h); break;
        case Piece::Pre: HTDocument_setStyle(h, STYLE_PRE); break;
        case Piece::EndPre: HTDocument_setStyle(h, STYLE_NORMAL); break;
        }
    }
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU milliseconds and page faults of the process so far: less disturbed by a busy machine than
// wall-clock time.
struct Usage {
    double cpu;
    long faults;
};
Usage Now() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](timeval t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return Usage{ms(u.ru_utime) + ms(u.ru_stime), u.ru_minflt + u.ru_majflt};
}

}  // namespace

int main(int argc, char **argv) {
    double megabytes = argc > 1 ? atof(argv[1]) : 8;
    const char *html = argc > 2 ? argv[2] : nullptr;
    FrontEnd table = FrontEnd_unattended();
    if (FrontEnd_register(&table) != 0) return 1;
    Prefs_SetDefaults();
    std::vector<Piece> page = MakePage(size_t(megabytes * 1024 * 1024));
    if (html) WriteHtml(page, html);

    Plan *plan = Plan_new(PLAN_KIND_HTML);
    const char *address = "http://bench/page.html";
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(address));
    HTDocument_setTarget(plan, address, ByteBuffer_new());
    Usage u0 = Now();
    auto t0 = std::chrono::steady_clock::now();
    HTDocHandle h = HTDocument_new(anchor, nullptr);
    HTDocument_beginAppend(h);
    Feed(h, page);
    HTDocument_endAppend(h);
    auto t1 = std::chrono::steady_clock::now();
    Usage u1 = Now();
    HTDocument *d = HTDocument_completed();
    ByteBuffer *text = HTML_ExportPlainText(d);
    auto t2 = std::chrono::steady_clock::now();
    Usage u2 = Now();
    printf("text %d elements %d exported %d build %.1f %.1f %ld export %.1f %.1f %ld\n", d->text_used, d->count,
           ByteBuffer_length(text), Ms(t1 - t0), u1.cpu - u0.cpu, u1.faults - u0.faults, Ms(t2 - t1),
           u2.cpu - u1.cpu, u2.faults - u1.faults);
    ByteBuffer_free(text);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    Plan_free(plan);
    return 0;
}
