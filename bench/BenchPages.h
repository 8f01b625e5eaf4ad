// BenchPages.h — the generated pages of the layout benchmark, built through the document
// builder. The tests lay the same pages out to check that measuring them faster changes no box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "HTDocument.h"
#include "StyleSheet.h"

namespace bench {

// Builds a page of about bytes of text, or of about elements elements, whichever comes first:
// paragraphs of words with bold words and links, now and then a preformatted block or a
// list. The same seed always gives the same page, so a smaller page is the start of a larger.
struct PageMaker {
    unsigned seed = 12345;
    unsigned next() { return seed = seed * 1103515245u + 12345u; }

    static void Text(HTDocHandle h, const std::string &text) {
        for (char c : text) HTDocument_appendCharacter(h, c);
    }

    size_t Make(HTDocHandle h, const HTDocument *d, size_t bytes, int32_t elements, int paragraph_bytes) {
        static const char *words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog", "while",
                                      "browsers", "render", "hypertext", "documents", "extraordinarily"};
        size_t size = 0;
        while (size < bytes && d->count < elements) {
            HTDocument_paragraph(h);
            unsigned kind = next() % 20;
            if (kind == 0) {
                HTDocument_setStyle(h, STYLE_PRE);
                for (int line = 0; line < 12; ++line) {
                    std::string text = "    code line " + std::to_string(line) + "\tvalue\n";
                    Text(h, text);
                    size += text.size();
                }
                HTDocument_setStyle(h, STYLE_NORMAL);
                continue;
            }
            if (kind == 1) {
                HTDocument_beginList(h, 0);
                for (int item = 0; item < 4; ++item) {
                    HTDocument_listItem(h);
                    Text(h, "an item of the list with a few words in it");
                    size += 42;
                }
                HTDocument_endList(h);
                continue;
            }
            size_t paragraph = 0;
            while (paragraph < size_t(paragraph_bytes) && size < bytes) {
                unsigned r = next();
                std::string word = words[(r >> 8) % 15];
                if (r % 23 == 0) {
                    HTDocument_beginAnchor(h, ("http://example.org/" + word).c_str(), nullptr);
                    Text(h, word);
                    HTDocument_endAnchor(h);
                    Text(h, " ");
                } else if (r % 29 == 0) {
                    HTDocument_beginBold(h);
                    Text(h, word);
                    HTDocument_endBold(h);
                    Text(h, " ");
                } else {
                    Text(h, word + " ");
                }
                paragraph += word.size() + 1;
                size += word.size() + 1;
            }
        }
        return size;
    }

    // One paragraph of bytes of text, or the same words cut into paragraphs every cut bytes.
    size_t Paragraph(HTDocHandle h, size_t bytes, size_t cut) {
        static const char *words[] = {"layout", "of", "proportional", "text", "breaks", "at", "spaces", "a"};
        size_t size = 0, since = 0;
        while (size < bytes) {
            std::string word = words[(next() >> 8) % 8];
            Text(h, word + " ");
            size += word.size() + 1;
            since += word.size() + 1;
            if (cut && since >= cut) {
                HTDocument_paragraph(h);
                since = 0;
            }
        }
        return size;
    }
};

}  // namespace bench
