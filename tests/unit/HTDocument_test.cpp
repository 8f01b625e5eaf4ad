// The document builder: runs and white space, anchors, lists, glossaries, styles, images and
// their references, the window cache with its eviction and saved scroll positions, and the
// faults mended (long HREFs and NAMEs, deep lists, long runs, running out of memory).
#include "HTDocument.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "DocumentBuild.h"
#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTBounded.h"
#include "HTList.h"
#include "HTMLDTD.h"
#include "StringTable.h"

namespace {

// Drives the document builder through short step functions and checks what they leave behind.
// Build runs the steps on a window for a given address and returns the finished document; Begin
// leaves the load open, so a test can abort it or make it fail. Describe turns the element list
// into words such as "[a] BR [b]", which most of the tables compare. Other tests read element
// fields directly or look into the window's document cache. The target window, the settings and
// the front end hooks are shared state, so they are set before the build that depends on them.
const char kPage[] = "http://h/page.html";

class HTDocumentTest : public DocumentTest {};

int CountKind(const HTDocument *d, int kind) {
    int n = 0;
    // The comparison adds 0 or 1. This goes through the array by index rather than along the next
    // links, which suits counting because order does not matter.
    for (int32_t i = 0; i < d->count; ++i) n += d->elements[i].kind == kind;
    return n;
}

std::vector<std::string> CacheKeys(Plan *w) {
    std::vector<std::string> keys;
    // Entries are read by index and come out in the order they were added, so the oldest document
    // is first in the expected lists.
    for (int i = 0; i < StringTable_count(&w->document_cache); ++i) {
        const char *key = nullptr;
        StringTable_get(&w->document_cache, i, &key, nullptr, nullptr);
        keys.push_back(key);
    }
    return keys;
}

HTDocument *Cached(Plan *w, const char *address) {
    intptr_t tag = 0;
    // The cache stores the document pointer as the tag of its address; an address that is not
    // there gives null.
    return StringTable_find(&w->document_cache, address, nullptr, &tag) >= 0 ? reinterpret_cast<HTDocument *>(tag)
                                                                              : nullptr;
}

}  // namespace

TEST_F(HTDocumentTest, BuildsTheElementsOfEachOperation) {
    struct Case {
        const char *what;
        Steps steps;
        const char *want;
    };
    // Setting a style first ends the current line, which is why the expected text of the cases
    // that use this starts with BR.
    auto pre = [](HTDocHandle h) { HTDocument_setStyle(h, STYLE_PRE); };
    const Case cases[] = {
        {"two spaces collapse in flowing text", [](HTDocHandle h) { Chars(h, "a  b"); }, "[a b]"},
        {"two spaces stay in Pre", [&](HTDocHandle h) { pre(h); Chars(h, "a  b"); }, "BR [a  b]"},
        {"a space after a format change starts the next run",
         [](HTDocHandle h) { Chars(h, "a "); HTDocument_beginBold(h); Chars(h, " b"); }, "[a ] [ b]"},
        {"a leading space after a break is dropped",
         [](HTDocHandle h) { Chars(h, "a"); HTDocument_lineBreak(h); Chars(h, " \t\nb"); }, "[a] BR [b]"},
        {"white space below 0x80 becomes a space", [](HTDocHandle h) { Chars(h, "a\tb\r\nc\fd"); }, "[a b c d]"},
        {"CR LF in Pre is one break", [&](HTDocHandle h) { pre(h); Chars(h, "a\r\nb"); }, "BR [a] BR [b]"},
        {"LF CR in Pre is two", [&](HTDocHandle h) { pre(h); Chars(h, "a\n\rb"); }, "BR [a] BR BR [b]"},
        {"FF in Pre breaks", [&](HTDocHandle h) { pre(h); Chars(h, "a\fb"); }, "BR [a] BR [b]"},
        {"TAB in Pre is a tab element", [&](HTDocHandle h) { pre(h); Chars(h, "a\tb"); }, "BR [a] TAB [b]"},
        {"a tab takes the space before it and the white space after it",
         [](HTDocHandle h) {
             // The first tab removes the space after "a", then the blanks and line end before "b"
             // are dropped; the second tab does the same with the space after "b".
             Chars(h, "a ");
             HTDocument_appendTab(h);
             Chars(h, " \n b ");
             HTDocument_appendTab(h);
             Chars(h, "c");
         },
         "[a] TAB [b] TAB [c]"},
        {"a space alone before a tab leaves its run empty",
         [](HTDocHandle h) {
             // The bold space starts a run of its own. The tab then takes that space, and the run
             // stays in the list with no text.
             Chars(h, "a");
             HTDocument_beginBold(h);
             Chars(h, " ");
             HTDocument_appendTab(h);
             Chars(h, "b");
         },
         "[a] [] TAB [b]"},
        {"a tab in Pre keeps the spaces around it",
         [&](HTDocHandle h) { pre(h); Chars(h, "a "); HTDocument_appendTab(h); Chars(h, " b"); }, "BR [a ] TAB [ b]"},
        {"appendText ends the run", [](HTDocHandle h) { Chars(h, "a"); HTDocument_appendText(h, "b"); }, "[a] [b]"},
        {"paragraph, then its leading space dropped",
         [](HTDocHandle h) { Chars(h, "a"); HTDocument_paragraph(h); Chars(h, " b"); }, "[a] VS1 [b]"},
        {"rule", [](HTDocHandle h) { Chars(h, "a"); HTDocument_appendRule(h); Chars(h, " b"); }, "[a] HR [b]"},
        {"image without source", [](HTDocHandle h) { HTDocument_appendImage(h, nullptr, nullptr, 0, "x"); },
         "[<IMAGE>]"},
        {"style change: old space-after and new space-before apart",
         [](HTDocHandle h) { HTDocument_setStyle(h, STYLE_H1); Chars(h, "t"); HTDocument_setStyle(h, STYLE_H2); },
         "BR [t] BR VS1 VS1"},
        {"list item outside a list makes nothing", [](HTDocHandle h) { HTDocument_listItem(h); }, ""},
        {"ends without a list make nothing",
         [](HTDocHandle h) { HTDocument_endList(h); HTDocument_endGlossary(h); }, ""},
        {"ordered list numbers its items",
         [](HTDocHandle h) {
             // An item is written as its marker, a TAB and then IB. The second item first closes
             // the one before it with BR IE, and the end of the list closes the last one with IE
             // BR LE.
             HTDocument_beginList(h, HTML_OL);
             HTDocument_listItem(h);
             Chars(h, "x");
             HTDocument_listItem(h);
             Chars(h, "y");
             HTDocument_endList(h);
         },
         "BR LB BR [1] TAB IB [x] BR IE [2] TAB IB [y] IE BR LE"},
        {"nested unordered lists get bullets, menus nothing",
         [](HTDocHandle h) {
             // The marker depends on the kind of the innermost list: a bullet for UL, and for MENU
             // just the TAB. Each endList closes the open item of its own list, so the three ends
             // unwind from the inside out.
             HTDocument_beginList(h, HTML_UL);
             HTDocument_listItem(h);
             Chars(h, "a");
             HTDocument_beginList(h, HTML_UL);
             HTDocument_listItem(h);
             Chars(h, "b");
             HTDocument_beginList(h, HTML_MENU);
             HTDocument_listItem(h);
             HTDocument_endList(h);
             HTDocument_endList(h);
             HTDocument_endList(h);
         },
         "BR LB BR [\x95] TAB IB [a] BR LB BR [\x95] TAB IB [b] BR LB BR TAB IB IE BR LE IE BR LE IE BR LE"},
        {"numbering starts again in each list",
         [](HTDocHandle h) {
             // The inner list counts from 1 on its own, and the outer one goes on with 2 once the
             // inner has ended.
             HTDocument_beginList(h, HTML_OL);
             HTDocument_listItem(h);
             HTDocument_beginList(h, HTML_OL);
             HTDocument_listItem(h);
             HTDocument_endList(h);
             HTDocument_listItem(h);
             HTDocument_endList(h);
         },
         "BR LB BR [1] TAB IB BR LB BR [1] TAB IB IE BR LE BR IE [2] TAB IB IE BR LE"},
        {"glossary",
         [](HTDocHandle h) {
             // A definition opens with BR DB. A second one in a row adds only a BR, since the
             // first is still open, and the next term closes it with BR DE. The end of the
             // glossary closes a definition left open.
             HTDocument_beginGlossary(h);
             HTDocument_glossaryTerm(h);
             Chars(h, "t");
             HTDocument_glossaryDefinition(h);
             Chars(h, "d");
             HTDocument_glossaryDefinition(h);
             HTDocument_glossaryTerm(h);
             Chars(h, "u");
             HTDocument_glossaryDefinition(h);
             HTDocument_endGlossary(h);
         },
         "LB BR [t] BR DB [d] BR BR DE [u] BR DB DE LE"},
        {"searchable index",
         [](HTDocHandle h) { HTDocument_appendIndexPrompt(h, "http://h/search"); },
         "HR [This is a searchable index. Enter keyword(s): ] FB F9 FE HR"},
    };
    for (const Case &c : cases) {
        // A new window for each case keeps styles, lists and cached documents of one case out of
        // the next.
        Window w;
        HTDocument *d = Build(w, kPage, c.steps);
        ASSERT_NE(nullptr, d) << c.what;
        EXPECT_EQ(c.want, Describe(d)) << c.what;
    }
}

TEST_F(HTDocumentTest, ElementsKeepTheStyleAndFormatTheyWereMadeWith) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        // The trailing space stays with the plain run and the space before "b" with the bold one.
        // Collapsing them across the change would move a space into a run of another format.
        Chars(h, "a ");
        HTDocument_beginBold(h);
        HTDocument_beginFixed(h);
        Chars(h, " b");
        HTDocument_endBold(h);
        HTDocument_beginItalic(h);
        HTDocument_beginUnderline(h);
        Chars(h, "c");
        HTDocument_setStyle(h, STYLE_H3);  // a style change resets the format
        Chars(h, "d");
    });
    ASSERT_EQ("[a ] [ b] [c] BR [d]", Describe(d));
    const HTElement *e = d->elements;
    EXPECT_EQ(0, e[0].format);
    EXPECT_EQ(FORMAT_BOLD | FORMAT_FIXED, e[1].format);
    // Ending bold clears that one flag and leaves fixed set, so italic and underline are added to
    // it.
    EXPECT_EQ(FORMAT_FIXED | FORMAT_ITALIC | FORMAT_UNDERLINE, e[2].format);
    EXPECT_EQ(STYLE_NORMAL, e[3].style) << "the break before a style change has the old style";
    EXPECT_EQ(STYLE_H3, e[4].style);
    EXPECT_EQ(0, e[4].format);
    // A next of -1 ends the element chain, and last has to name that same element.
    EXPECT_EQ(-1, e[4].next);
    EXPECT_EQ(4, d->last);
    EXPECT_EQ(1, d->needs_reformat);
}

TEST_F(HTDocumentTest, TheSheetOfTheSettingsDecidesWhetherWhiteSpaceFlows) {
    StyleSheet *sheet = StyleSheet_new();
    ASSERT_EQ(0, StyleSheet_initDefault(sheet));
    // With flow off in Normal, the double space must survive as it does in Pre. The changed
    // space_after of 2 then appears as VS2 when the style changes, so both values are seen to come
    // from this sheet.
    sheet->styles[STYLE_NORMAL]->flow = 0;
    sheet->styles[STYLE_NORMAL]->space_after = 2;
    ASSERT_EQ(0, StyleSheet_register("Literal", sheet));
    // The builder finds the sheet by the name in the settings, so it has to be registered under
    // that name before the build starts.
    HTBoundedCopy(gPrefs.defaultStyleSheet, sizeof gPrefs.defaultStyleSheet, "Literal");
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        Chars(h, "a  b");
        HTDocument_setStyle(h, STYLE_H3);
    });
    EXPECT_EQ(sheet, d->style_sheet);
    EXPECT_EQ("[a  b] BR VS2", Describe(d));
}

TEST_F(HTDocumentTest, AnUnknownStyleBecomesNormal) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_setStyle(h, STYLE_PRE);
        // The unknown number still makes the break of a style change, hence the second BR. The two
        // spaces then collapse, which they would not do if Pre were still in force.
        HTDocument_setStyle(h, 99);
        Chars(h, "a  b");
    });
    ASSERT_EQ("BR BR [a b]", Describe(d));
    EXPECT_EQ(STYLE_NORMAL, d->elements[2].style);
}

TEST_F(HTDocumentTest, AnchorsGiveTheirHrefAndNameToTheElementsInside) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_beginAnchor(h, nullptr, "x");  // a NAME alone stays until the next anchor
        Chars(h, "a");
        HTDocument_appendImage(h, "i.gif", nullptr, 0, nullptr);
        HTDocument_lineBreak(h);
        Chars(h, "b");
        // Ending an anchor that has only a NAME changes nothing for the text, so "b" and "c" share
        // one run.
        HTDocument_endAnchor(h);
        Chars(h, "c");
        // The new anchor replaces the name "x" and starts a new run, because a run has a single
        // HREF and NAME.
        HTDocument_beginAnchor(h, "http://h/u", "y");
        Chars(h, "d");
        HTDocument_beginBold(h);
        Chars(h, "e");
        HTDocument_endAnchor(h);
        Chars(h, "f");
    });
    ASSERT_EQ("[a] IMG BR [bc] [d] [e] [f]", Describe(d));
    const HTElement *e = d->elements;
    // Elements 0 and 3 are text and 1 is the image; the break at 2 is left out and checked
    // separately.
    for (int i : {0, 1, 3}) {
        EXPECT_TRUE(e[i].has_name) << i;
        EXPECT_EQ("x", NameOf(d, e[i])) << i;
        EXPECT_FALSE(e[i].in_anchor) << i;
    }
    EXPECT_FALSE(e[2].has_name) << "only text runs and images carry the NAME";
    for (int i : {4, 5}) {
        EXPECT_TRUE(e[i].in_anchor) << i;
        EXPECT_EQ("http://h/u", HrefOf(d, e[i])) << i;
        EXPECT_EQ("y", NameOf(d, e[i])) << i;
    }
    EXPECT_FALSE(e[6].in_anchor);
    EXPECT_FALSE(e[6].has_name) << "the end of an HREF anchor clears its NAME";

    // The result is an element index. A name that is not found also gives 0, so a jump to an
    // unknown name goes to the top of the document.
    EXPECT_EQ(0, HTDocument_findName(d, "x"));
    EXPECT_EQ(4, HTDocument_findName(d, "y"));
    EXPECT_EQ(0, HTDocument_findName(d, "Y")) << "names compare with their case";
    EXPECT_EQ(0, HTDocument_findName(d, "nothing"));
}

TEST_F(HTDocumentTest, FindNameIsZeroInAnEmptyDocument) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle) {});
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0, d->count);
    // With no elements, last is -1 rather than 0, which would name an element that does not exist.
    EXPECT_EQ(-1, d->last);
    EXPECT_EQ(0, HTDocument_findName(d, "x"));
    EXPECT_EQ(0, HTDocument_findName(nullptr, "x"));
}

TEST_F(HTDocumentTest, LongHrefsAndNamesAreKeptWholeOrNotAtAll) {
    // Far past the 1024 and 512 characters of the classic buffers, up to the element's 16 bits.
    const std::string href = "http://h/" + std::string(65535 - 9, 'p');
    const std::string name = std::string(3000, 'n') + "end";
    const std::string tooLong = "http://h/" + std::string(65536 - 9, 'q');
    Window w;
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        HTDocument_beginAnchor(h, href.c_str(), name.c_str());
        Chars(h, "link");
        HTDocument_endAnchor(h);
        // One byte more than the element holds: no link (and no name) rather than a cut one.
        HTDocument_beginAnchor(h, tooLong.c_str(), tooLong.c_str());
        Chars(h, "long");
        HTDocument_endAnchor(h);
        HTDocument_beginAnchor(h, nullptr, "after");  // the end cleared the anchor all the same
        Chars(h, "x");
    });
    ASSERT_EQ("[link] [long] [x]", Describe(d));
    EXPECT_EQ(1, d->elements[0].in_anchor);
    EXPECT_EQ(href, HrefOf(d, d->elements[0]));
    EXPECT_EQ(name, NameOf(d, d->elements[0]));
    // The refused text must leave both flags clear, so the words inside are plain text and not a
    // link to a shortened address.
    EXPECT_EQ(0, d->elements[1].in_anchor);
    EXPECT_EQ(0, d->elements[1].has_name);
    EXPECT_EQ("after", NameOf(d, d->elements[2]));
    EXPECT_EQ(0, HTDocument_findName(d, name.c_str()));
    EXPECT_EQ(2, HTDocument_findName(d, "after"));
    EXPECT_EQ(0, HTDocument_findName(d, tooLong.c_str()));
    // The bound leaves about 100 bytes beyond one copy of the HREF and NAME, so a second copy of
    // either, or a stored piece of the refused text of any size, would break it.
    EXPECT_LT(d->text_used, int32_t(href.size() + name.size() + 100)) << "the long texts are stored once";
}

TEST_F(HTDocumentTest, ARunLongerThanItsLengthFieldContinuesInTheNextRun) {
    std::string text(65535 * 2 + 10, 'x');
    // Every seventh byte is a varying letter, so bytes lost, repeated or swapped where two runs
    // meet change the joined text.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = char('a' + i % 26);
    Window w;
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        HTDocument_beginAnchor(h, "http://h/u", "n");
        HTDocument_beginItalic(h);
        Chars(h, text);
    });
    // 131,080 bytes make two full runs of 65535 and one of 10, and the anchor and format have to
    // be carried into each.
    ASSERT_EQ(3, d->count);
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        const HTElement &e = d->elements[i];
        EXPECT_EQ(ELEMENT_TEXT, e.kind);
        EXPECT_EQ(FORMAT_ITALIC, e.format);
        EXPECT_EQ("http://h/u", HrefOf(d, e));
        EXPECT_EQ("n", NameOf(d, e));
        joined += TextOf(d, e);
    }
    EXPECT_EQ(65535, d->elements[0].text_length);
    EXPECT_EQ(65535, d->elements[1].text_length);
    EXPECT_EQ(10, d->elements[2].text_length);
    EXPECT_EQ(text, joined);
}

TEST_F(HTDocumentTest, DeepListsAreFlattenedAndEndsStillMeetTheirBegins) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        // Even levels are OL and odd ones UL, so the 32 lists kept are 16 of each.
        for (int i = 0; i < 40; ++i) {
            HTDocument_beginList(h, i % 2 ? HTML_UL : HTML_OL);
            HTDocument_listItem(h);
        }
        // The glossary opens beyond the depth limit and adds no list element of its own, yet its
        // end must be matched with it and not close one of the lists around it.
        HTDocument_beginGlossary(h);
        HTDocument_glossaryDefinition(h);
        HTDocument_endGlossary(h);
        // The first ends belong to the flattened levels and write nothing. If they closed kept
        // lists instead, the outer levels would end too early.
        for (int i = 0; i < 40; ++i) HTDocument_endList(h);
        HTDocument_endList(h);  // one too many
        HTDocument_listItem(h);  // and no list left
        Chars(h, "after");
    });
    EXPECT_EQ(32, CountKind(d, ELEMENT_LIST_BEGIN));
    EXPECT_EQ(32, CountKind(d, ELEMENT_LIST_END));
    // Flattened levels lose their list elements but not their items, so all 40 items still begin
    // and end.
    EXPECT_EQ(40, CountKind(d, ELEMENT_ITEM_BEGIN));
    EXPECT_EQ(40, CountKind(d, ELEMENT_ITEM_END));
    const HTElement &last = d->elements[d->last];
    EXPECT_EQ("after", TextOf(d, last));
    // Items of the flattened levels go on in the deepest list kept (the 32nd, a UL).
    std::map<std::string, int> markers;
    for (int32_t i = 0; i < d->count; ++i)
        if (d->elements[i].kind == ELEMENT_TEXT) ++markers[TextOf(d, d->elements[i])];
    // Each of the 16 ordered lists has one item, numbered 1. The 8 items beyond the limit get the
    // bullet of the list they fall into.
    EXPECT_EQ(16, markers["1"]);
    EXPECT_EQ(16 + 8, markers["\x95"]);
}

TEST_F(HTDocumentTest, ImagesTakeAReferenceAndGiveItBack) {
    struct Record {
        std::string src;
        int references = 0;
        bool delayed = false;
    };
    // The hooks are plain function pointers, so their lambdas cannot capture locals; static
    // storage lets them reach these two. Both are cleared at once in case the test runs more than
    // once in a process.
    static std::map<std::string, Record> records;
    static std::vector<std::string> requests;
    records.clear();
    requests.clear();
    ImageView_Hooks hooks{};
    hooks.get = [](Plan *, const char *src, HTDocAnchor *anchor, HTRequest *, int delay) {
        requests.push_back(std::string(src) + "|" + anchor->address + "|" + std::to_string(delay));
        // The address of this record is handed out as the image pointer. A std::map does not move
        // its entries when others are added, so the pointer stays good while more images are asked
        // for.
        Record &r = records[src];
        r.src = src;
        r.delayed = std::string(src).find("remote") != std::string::npos;
        return reinterpret_cast<InlineImage *>(&r);
    };
    hooks.reference = [](InlineImage *image, int delta) { reinterpret_cast<Record *>(image)->references += delta; };
    hooks.isDelayed = [](const InlineImage *image) { return int(reinterpret_cast<const Record *>(image)->delayed); };
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.images = hooks; });

    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) {
        HTDocument_appendImage(h, "a.gif", "Top", 1, "alt text");
        HTDocument_appendImage(h, "a.gif", "MIDDLE", 0, nullptr);
        HTDocument_appendImage(h, "remote.gif", "bottom", 0, "");
        // The image button has no source, so the hook is asked for an empty one and its record
        // sits under the empty key.
        HTDocument_appendInput(h, 0, 0, nullptr, nullptr, "map", nullptr, "image", nullptr, nullptr, "middle", nullptr);
    });
    ASSERT_EQ("IMG IMG IMG F27", Describe(d));
    // Both uses of a.gif ask the hook again; the builder does not look for an image it already
    // has. All four requests allow the image to be delayed.
    EXPECT_EQ((std::vector<std::string>{"a.gif|http://h/page.html|1", "a.gif|http://h/page.html|1",
                                        "remote.gif|http://h/page.html|1", "|http://h/page.html|1"}),
              requests);
    const HTElement *e = d->elements;
    EXPECT_EQ("alt text", TextOf(d, e[0]));
    EXPECT_EQ(1, e[0].is_map);
    EXPECT_EQ(ALIGN_TOP, e[0].align);
    EXPECT_EQ(ALIGN_MIDDLE, e[1].align);
    EXPECT_EQ(0, e[1].text_length);
    EXPECT_EQ(ALIGN_BOTTOM, e[2].align);
    // There is one reference for each element that shows the image, not one for each source.
    EXPECT_EQ(2, records["a.gif"].references);
    EXPECT_EQ(1, records["remote.gif"].references);
    EXPECT_EQ(1, records[""].references);
    // The image button is a linked image map that submits its form.
    EXPECT_EQ(1, e[3].in_anchor);
    EXPECT_EQ(1, e[3].is_map);
    EXPECT_EQ(ALIGN_MIDDLE, e[3].align);
    EXPECT_EQ("Submit form", HrefOf(d, e[3]));
    EXPECT_EQ(reinterpret_cast<InlineImage *>(&records[""]), e[3].image);

    EXPECT_EQ(1, HTDocument_hasDelayedImages(d));
    // The document asks the hook afresh on every call, so a change in the record shows without
    // rebuilding anything.
    records["remote.gif"].delayed = false;
    EXPECT_EQ(0, HTDocument_hasDelayedImages(d));

    // The window lets go of the document before it is freed, so that it is not left pointing at
    // released elements.
    DocWindow_detach(w);
    HTDocument_free(w, d);
    EXPECT_EQ(0, records["a.gif"].references);
    EXPECT_EQ(0, records["remote.gif"].references);
    EXPECT_EQ(0, records[""].references);
    // HTDocument_free releases the contents and gives back the images but leaves the structure
    // itself, which can therefore still be read here.
    EXPECT_EQ(nullptr, d->elements);
    EXPECT_EQ(0, d->count);
    // The cache entry still holds the pointer and has to go before the structure is freed. Index 0
    // is right because this is the only document in the window.
    StringTable_remove(&w.plan->document_cache, 0);
    free(d);
}

TEST_F(HTDocumentTest, WithoutImageHooksAnImageHasNoRecord) {
    Window w;
    HTDocument *d = Build(w, kPage, [](HTDocHandle h) { HTDocument_appendImage(h, "a.gif", nullptr, 0, "A"); });
    ASSERT_EQ("IMG", Describe(d));
    // The element is still made and keeps its alternative text, so code that reads elements must
    // expect an image without a record.
    EXPECT_EQ(nullptr, d->elements[0].image);
    EXPECT_EQ("A", TextOf(d, d->elements[0]));
    EXPECT_EQ(0, HTDocument_hasDelayedImages(d));
}

TEST_F(HTDocumentTest, ANewDocumentIsCachedAttachedAndCompleted) {
    Window w;
    ByteBuffer *source = ByteBuffer_new();
    // The target tells the next HTDocument_new which window, address and source buffer to use, so
    // it has to be set first.
    HTDocument_setTarget(w, kPage, source);
    HTDocHandle h = HTDocument_new(AnchorOf(kPage), nullptr);
    ASSERT_NE(nullptr, h);
    HTDocument *d = Cached(w, kPage);
    ASSERT_NE(nullptr, d);
    // The document is cached and shown from the moment it is made, not when it is finished; only
    // HTDocument_completed waits for the end.
    EXPECT_EQ(d, w.plan->document);
    EXPECT_EQ(1, d->window_references);
    // The new document takes over the source buffer, so the test does not free it.
    EXPECT_EQ(source, d->source);
    EXPECT_EQ(AnchorOf(kPage), d->anchor);
    EXPECT_EQ(16384, d->text_capacity);
    EXPECT_EQ(1024, d->capacity);
    EXPECT_EQ(-1, d->width);
    EXPECT_EQ(-1, d->sel_start_element);
    EXPECT_EQ(-1, d->sel_end_offset);
    EXPECT_EQ(8192, d->next_control_id);
    EXPECT_EQ(-1, d->element_under_mouse);
    EXPECT_EQ(nullptr, HTDocument_completed()) << "not before the end";
    // The scroll position is moved during the load to show that the end of the load puts it back.
    w.plan->scroll_x = 5;
    w.plan->scroll_y = 7;
    HTDocument_endAppend(h);
    EXPECT_EQ(d, HTDocument_completed());
    EXPECT_EQ(0, w.plan->scroll_x) << "a completed document starts at the top";
    EXPECT_EQ(0, w.plan->scroll_y);
    Chars(h, "ignored after the end");
    EXPECT_EQ(0, d->count);
}

TEST_F(HTDocumentTest, AnAbortedDocumentStaysCachedButIsNotCompleted) {
    Window w;
    HTDocHandle h = Begin(w, kPage);
    Chars(h, "half");
    // An abort does not undo the attachment: the window keeps showing the half-built document
    // until someone replaces it.
    HTDocument_abort(h, -1);
    EXPECT_EQ(nullptr, HTDocument_completed());
    HTDocument *d = Cached(w, kPage);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("[half]", Describe(d));
    EXPECT_EQ(d, w.plan->document);
}

TEST_F(HTDocumentTest, WithoutATargetWindowNothingIsMade) {
    HTDocument_setTarget(nullptr, kPage, nullptr);
    HTDocHandle h = HTDocument_new(AnchorOf(kPage), nullptr);
    EXPECT_EQ(nullptr, h);
    // The builder calls accept the null handle and do nothing, so a caller need not check it
    // before each one.
    Chars(h, "text");
    HTDocument_endAppend(h);
    EXPECT_EQ(nullptr, HTDocument_completed());
}

TEST_F(HTDocumentTest, TheCacheKeepsTheNewestDocumentsAndFreesTheOldestUnshown) {
    Window w;
    const char *pages[] = {"http://h/1", "http://h/2", "http://h/3", "http://h/4", "http://h/5"};
    // Each build attaches its page and detaches the one before it, so by the fifth page the first
    // is the oldest that is not shown, and it is the one that goes.
    for (const char *p : pages) ASSERT_NE(nullptr, Build(w, p, [](HTDocHandle h) { Chars(h, "x"); }));
    EXPECT_EQ((std::vector<std::string>{"http://h/2", "http://h/3", "http://h/4", "http://h/5"}), CacheKeys(w));
    EXPECT_EQ(Cached(w, "http://h/5"), w.plan->document);

    // A document shown in a window is never evicted: the next unshown one goes instead.
    Cached(w, "http://h/2")->window_references = 1;
    // Page 2 is the oldest but counts as shown, so page 3 is evicted in its place.
    Build(w, "http://h/6", [](HTDocHandle) {});
    EXPECT_EQ((std::vector<std::string>{"http://h/2", "http://h/4", "http://h/5", "http://h/6"}), CacheKeys(w));
    Cached(w, "http://h/2")->window_references = 0;

    // With a smaller limit one document goes per new one.
    gPrefs.documentCacheSize = 2;
    // Four documents are cached against a limit of 2, yet only page 2 leaves, so the count stays
    // at 4.
    Build(w, "http://h/7", [](HTDocHandle) {});
    EXPECT_EQ((std::vector<std::string>{"http://h/4", "http://h/5", "http://h/6", "http://h/7"}), CacheKeys(w));
}

TEST_F(HTDocumentTest, TheDocumentShownBeforeALoadIsNeverEvictedByIt) {
    // With room for one document, the one on screen is kept until the load has ended, so a
    // failed load can go back to it.
    gPrefs.documentCacheSize = 1;
    Window w;
    HTDocument *first = Build(w, "http://h/1", [](HTDocHandle h) { Chars(h, "one"); });
    // The page counts as the one shown before the load, although the new document has already
    // taken its place in the window.
    HTDocHandle h = Begin(w, "http://h/2");
    HTDocument_abort(h, -1);
    EXPECT_EQ((std::vector<std::string>{"http://h/1", "http://h/2"}), CacheKeys(w));
    EXPECT_EQ("[one]", Describe(first));
    // The window puts itself back on it, as after a failed load.
    HTDocument *failed = w.plan->document;
    // The order matters: the window lets go first, then the cache entry is removed, then the
    // contents and the structure are freed. Otherwise the window or the cache would hold a
    // dangling pointer.
    DocWindow_detach(w);
    StringTable_remove(&w.plan->document_cache, StringTable_find(&w.plan->document_cache, "http://h/2", nullptr, nullptr));
    HTDocument_free(w, failed);
    free(failed);
    DocWindow_attach(w, first);
    EXPECT_EQ(1, first->window_references);

    // Page 1 is on screen when this load starts, so it stays even though the limit is 1.
    Build(w, "http://h/3", [](HTDocHandle) {});
    EXPECT_EQ((std::vector<std::string>{"http://h/1", "http://h/3"}), CacheKeys(w));
    // Now page 3 is the one on screen and page 1 is shown nowhere, so page 1 makes room.
    Build(w, "http://h/4", [](HTDocHandle) {});
    EXPECT_EQ((std::vector<std::string>{"http://h/3", "http://h/4"}), CacheKeys(w));
}

TEST_F(HTDocumentTest, ARedirectionToACachedAddressReplacesItsDocument) {
    Window w;
    Build(w, "http://h/a", [](HTDocHandle h) { Chars(h, "a"); });
    Build(w, "http://h/b", [](HTDocHandle h) { Chars(h, "old b"); });
    // Showing b, a load of a ends at a cached address nobody shows: its old document goes.
    HTDocument *a2 = Build(w, "http://h/a", [](HTDocHandle h) { Chars(h, "new a"); });
    EXPECT_EQ((std::vector<std::string>{"http://h/b", "http://h/a"}), CacheKeys(w));
    EXPECT_EQ(a2, Cached(w, "http://h/a"));
    EXPECT_EQ("[new a]", Describe(a2));
    // Showing b, a load ends at b itself: the shown document moves to a private key, so the
    // window can still go back to it and the cache still frees it.
    HTDocument *b2 = Build(w, "http://h/b", [](HTDocHandle h) { Chars(h, "b again"); });
    // The previous build left b2 on screen under the plain address. This one moves b2 to the
    // private key, and only one entry with that key remains afterwards.
    HTDocument *b3 = Build(w, "http://h/b", [](HTDocHandle h) { Chars(h, "b once more"); });
    EXPECT_EQ(b3, Cached(w, "http://h/b"));
    EXPECT_EQ("[b once more]", Describe(b3));
    EXPECT_EQ((std::vector<std::string>{"http://h/a", "\x01http://h/b", "http://h/b"}), CacheKeys(w));
    EXPECT_EQ(b2, Cached(w, "\x01http://h/b"));
    EXPECT_EQ("[b again]", Describe(b2));
}

TEST_F(HTDocumentTest, DetachAndAttachKeepEachDocumentsScrollPositionAndLayoutRectangle) {
    // The hook gives a fixed rectangle, so the values stored when a document is detached can be
    // recognised.
    TestFrontEnd_change([](FrontEnd &t) { t.window.layoutRect = [](Plan *, HTRect *r) { *r = HTRect{0, 0, 480, 400}; }; });
    Window w;
    HTDocument *first = Build(w, "http://h/1", [](HTDocHandle) {});
    w.plan->scroll_x = 10;
    w.plan->scroll_y = 200;
    // Building the second page detaches the first, and this is when its scroll position and
    // rectangle are saved. The window then starts at 0 for the new page.
    HTDocument *second = Build(w, "http://h/2", [](HTDocHandle) {});
    EXPECT_EQ(10, first->saved_scroll_x);
    EXPECT_EQ(200, first->saved_scroll_y);
    EXPECT_EQ(480, first->laid_out_rect.right);
    EXPECT_EQ(400, first->laid_out_rect.bottom);
    EXPECT_EQ(0, first->window_references);
    EXPECT_EQ(0, w.plan->scroll_y);

    w.plan->scroll_y = 30;
    DocWindow_detach(w);
    EXPECT_EQ(nullptr, w.plan->document);
    EXPECT_EQ(0, second->window_references);
    EXPECT_EQ(30, second->saved_scroll_y);
    // Attaching copies the saved position back into the window, so it returns to 10 and 200 and
    // not to the 30 just left behind.
    DocWindow_attach(w, first);
    EXPECT_EQ(first, w.plan->document);
    EXPECT_EQ(1, first->window_references);
    EXPECT_EQ(10, w.plan->scroll_x);
    EXPECT_EQ(200, w.plan->scroll_y);
    DocWindow_attach(w, second);  // attaching another detaches the first
    EXPECT_EQ(0, first->window_references);
    EXPECT_EQ(30, w.plan->scroll_y);
}

TEST_F(HTDocumentTest, RunningOutOfMemoryReportsOnceAndCompletesNothing) {
    // Every allocation the builder makes: the text buffer, the element array, a control record.
    struct Case {
        const char *what;
        Steps steps;
    };
    // 20,000 characters are more than the 16,384 bytes a new document starts with, so the text
    // buffer or the HREF has to ask for more.
    const std::string big(20000, 'x');
    const Case cases[] = {
        {"text buffer", [&](HTDocHandle h) { Chars(h, big); }},
        {"element array",
         [](HTDocHandle h) {
             // A new document has room for 1024 elements, so 1100 breaks force the array to grow.
             for (int i = 0; i < 1100; ++i) HTDocument_lineBreak(h);
         }},
        {"HREF", [&](HTDocHandle h) { HTDocument_beginAnchor(h, big.c_str(), nullptr); }},
        {"control record",
         [](HTDocHandle h) { HTDocument_appendInput(h, 0, 0, 0, 0, "n", 0, "text", "v", 0, 0, 0); }},
        {"option label",
         [](HTDocHandle h) {
             HTDocument_beginSelect(h, "s", 0, nullptr);
             HTDocument_appendOption(h, 0, nullptr);
             Chars(h, "label");
         }},
    };
    for (const Case &c : cases) {
        Window w;
        ErrRecorder errors;
        // The load begins before allocations fail, so the document exists and only the growth
        // inside the steps is refused.
        HTDocHandle h = Begin(w, kPage);
        ASSERT_NE(nullptr, h) << c.what;
        HTDocument *d = w.plan->document;
        {
            FailingAllocations fail;
            c.steps(h);
            // After the first failure the builder ignores further calls. If it tried again here,
            // the same trouble would be reported a second time.
            Chars(h, "more");
            HTDocument_appendRule(h);
            HTDocument_endAppend(h);
            EXPECT_LE(1, fail.failures()) << c.what;
        }
        EXPECT_EQ(nullptr, HTDocument_completed()) << c.what;
        ASSERT_EQ(1u, errors.texts().size()) << c.what;
        // A position of 0 means the message starts with this text; the function named after it
        // differs from case to case.
        EXPECT_EQ(0u, errors.texts()[0].find("Out of memory: HTDocument HTDocument_")) << errors.texts()[0];
        EXPECT_EQ(d, Cached(w, kPage)) << "the half-built document stays for the window to remove";
        EXPECT_LT(d->count, 1100) << c.what;
        EXPECT_LE(d->text_used, d->text_capacity) << c.what;
    }
}

TEST_F(HTDocumentTest, WhenNoDocumentCanBeMadeTheLoadEndsWithoutOne) {
    Window w;
    ErrRecorder errors;
    ByteBuffer *source = ByteBuffer_new();
    HTDocument_setTarget(w, kPage, source);
    // The anchor is looked up outside the failing scope, so the only failure under test is that of
    // the new document.
    HTDocAnchor *anchor = AnchorOf(kPage);
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, HTDocument_new(anchor, nullptr));
    }
    ASSERT_EQ(1u, errors.texts().size());
    EXPECT_EQ("Out of memory: HTDocument HTDocument_new", errors.texts()[0]);
    // A failed start leaves neither a cache entry nor an attached document, so there is nothing
    // for the window to clean up.
    EXPECT_EQ(0, StringTable_count(&w.plan->document_cache));
    EXPECT_EQ(nullptr, w.plan->document);
    HTDocument_endAppend(nullptr);
    EXPECT_EQ(nullptr, HTDocument_completed());
    ByteBuffer_free(source);  // no document took it
}

TEST_F(HTDocumentTest, TheTargetAddressIsTheBufferARedirectionRewrites) {
    Window w;
    HTDocument_setTarget(w, "http://h/old", ByteBuffer_new());
    size_t size = 0;
    char *address = HTDocument_targetAddress(&size);
    ASSERT_NE(nullptr, address);
    EXPECT_GE(size, 1025u);
    EXPECT_STREQ("http://h/old", address);
    // Writing through the returned pointer changes the builder's own target. The document made
    // next is cached under the new address, and the old one does not appear at all.
    HTBoundedCopy(address, size, "http://h/new");
    HTDocHandle h = HTDocument_new(AnchorOf("http://h/new"), nullptr);
    HTDocument_endAppend(h);
    EXPECT_EQ((std::vector<std::string>{"http://h/new"}), CacheKeys(w));

    // An address longer than the usual buffer is kept whole rather than cut into another one.
    std::string longer = "http://h/" + std::string(3000, 'q');
    HTDocument_setTarget(w, longer.c_str(), ByteBuffer_new());
    // The pointer and size are asked for again after the target changes, because a longer address
    // needs a larger buffer than the one returned before.
    EXPECT_STREQ(longer.c_str(), HTDocument_targetAddress(&size));
    EXPECT_GT(size, longer.size());
    HTDocument_endAppend(HTDocument_new(AnchorOf(longer.c_str()), nullptr));
    EXPECT_NE(nullptr, Cached(w, longer.c_str()));
}

TEST_F(HTDocumentTest, FreeingThePlanFreesItsDocumentsAndHistory) {
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, plan);
    EXPECT_EQ(plan, Plan_first());
    Plan *other = Plan_new(PLAN_KIND_HTML);
    // New plans go to the front of the list, with the older one behind them.
    EXPECT_EQ(other, Plan_first());
    EXPECT_EQ(plan, other->next);
    EXPECT_TRUE(HTList_isEmpty(plan->history));
    EXPECT_EQ(0, StringTable_count(&plan->document_cache));
    ASSERT_NE(nullptr, plan->page_request);  // the requests themselves: Load_test.cpp
    // The history frees its entries with the plan, so it is given a copy from strdup and not a
    // literal.
    HTList_addObject(plan->history, strdup("http://h/1"));
    Build(plan, "http://h/1", [](HTDocHandle h) { Chars(h, "x"); });
    HTDocHandle h = Begin(plan, "http://h/2");  // a load still running when the window goes
    Chars(h, "y");
    // The handle h is still in use at this point. Freeing the plan must also make the builder
    // forget the document, or the calls below would write into released memory.
    Plan_free(plan);
    EXPECT_EQ(other, Plan_first());
    Chars(h, "the builder let go of the freed document");
    HTDocument_endAppend(h);
    EXPECT_EQ(nullptr, HTDocument_completed());
    Plan_free(other);
    EXPECT_EQ(nullptr, Plan_first());
}

TEST_F(HTDocumentTest, TheLayoutRectangleComesFromTheHook) {
    Window w;
    // The fields start with other values, so the zeros below prove that the call wrote to them
    // even without a hook.
    HTRect r{1, 2, 3, 4};
    HTML_LayoutRect(w, &r);
    EXPECT_EQ(0, r.right);
    EXPECT_EQ(0, r.bottom);
    TestFrontEnd_change([](FrontEnd &t) { t.window.layoutRect = [](Plan *, HTRect *rect) { *rect = HTRect{0, 0, 620, 380}; }; });
    HTML_LayoutRect(w, &r);
    EXPECT_EQ(620, r.right);
    EXPECT_EQ(380, r.bottom);
    // A null plan gives an empty rectangle although the hook is installed by now.
    HTML_LayoutRect(nullptr, &r);
    EXPECT_EQ(0, r.right);
}

TEST_F(HTDocumentTest, ABlockBuildsWhatItsBytesBuildOneByOne) {
    // Every element with its kind, style, format and text, in list order.
    auto detailed = [](const HTDocument *d) {
        std::string out;
        // Starting at -1 for a null or empty document skips the loop; otherwise element 0 would be
        // read where there is none.
        for (int32_t i = d && d->count ? 0 : -1; i >= 0; i = d->elements[i].next) {
            const HTElement &e = d->elements[i];
            out += std::to_string(e.kind) + "/" + std::to_string(e.style) + "/" + std::to_string(e.format) + "[" +
                   TextOf(d, e) + "]";
        }
        return out;
    };
    // Text heavy in white space of every kind, or words between single and double spaces with
    // a rare line end; control bytes; pieces of every size; and one word longer than a run.
    const std::string alphabets[] = {
        std::string(" \n\t\r\f\vabcde\x01\xa0<", 15) + "  ",
        "abcdefghij         \n",
        "abcdefghijklmnopqrstuvwxyz  ",
    };
    // The fixed seed gives the same bytes in every run, so a failing round can be repeated.
    unsigned seed = 7;
    // The assignment also returns the new seed, and unsigned arithmetic wraps around by
    // definition.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 240; ++round) {
        const std::string &alphabet = alphabets[round % 3];
        std::string bytes;
        size_t length = round == 0 ? 70000 : next() % 400;
        // Round 0 puts a blank at every ninth place among its first 100 bytes, which ends in a
        // word of 69,901 letters, more than one run can hold. Other rounds pick letters from the
        // higher bits, as the low bits of such a generator repeat quickly.
        for (size_t i = 0; i < length; ++i)
            bytes += round == 0 ? (i % 9 == 8 && i < 100 ? ' ' : 'w') : alphabet[(next() >> 8) % alphabet.size()];
        // The divisors 3, 9 and 18 change one setting at a slower pace than the next, so every
        // combination of alphabet, style, newline handling and lead comes up within 54 rounds.
        int style = (round / 3) % 3 == 0 ? STYLE_PRE : STYLE_NORMAL;
        int newlinesAsSpaces = (round / 9) % 2;
        int lead = (round / 18) % 3;  // what comes before: a word, a line break or a paragraph
        auto steps = [&](bool inBlocks) {
            // The returned function takes inBlocks by value because that parameter is gone by the
            // time the steps run; the rest outlives them and is used by reference.
            return [&, inBlocks](HTDocHandle h) {
                HTDocument_setStyle(h, style);
                HTDocument_beginBold(h);
                Chars(h, "x ");
                HTDocument_endBold(h);
                if (lead == 1) HTDocument_lineBreak(h);
                if (lead == 2) HTDocument_paragraph(h);
                if (!inBlocks) {
                    // The single character path replaces newlines here, while the block path
                    // leaves that to the builder through its flag. Both must give the same
                    // elements.
                    for (char c : bytes) HTDocument_appendCharacter(h, newlinesAsSpaces && c == '\n' ? ' ' : c);
                    return;
                }
                // The cuts come from a copy of the seed, so choosing them does not change the
                // bytes of later rounds.
                unsigned cut = seed;
                for (size_t at = 0; at < bytes.size();) {
                    cut = cut * 69069u + 1u;
                    // Pieces are 1 to 50 bytes long and the last is cut to what remains, so blanks
                    // and line ends often fall on the border between two blocks.
                    size_t n = std::min<size_t>(1 + (cut >> 16) % 50, bytes.size() - at);
                    if (round == 0) n = bytes.size();
                    HTDocument_appendBlock(h, bytes.data() + at, n, newlinesAsSpaces);
                    at += n;
                }
            };
        };
        Window one, block;
        std::string want = detailed(Build(one, kPage, steps(false)));
        std::string got = detailed(Build(block, kPage, steps(true)));
        ASSERT_EQ(want, got) << "round " << round;
    }
}

TEST_F(HTDocumentTest, ALargeDocumentKeepsEverythingAsItsStorageGrows) {
    // Room reserved from an announced megabyte, then more text and elements than that.
    HTContentLength = 1 << 20;
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) text += "word" + std::to_string(i) + ' ';
    Window w;
    int32_t reserved = 0;
    HTDocument *d = Build(w, kPage, [&](HTDocHandle h) {
        // The capacity is read inside the steps, after the document is made and before anything is
        // added, so it is the amount reserved and not one grown later.
        reserved = w.plan->document->capacity;
        HTDocument_appendBlock(h, text.data(), text.size(), 0);
        // One break more than the reserved number exceeds the array even without the text before
        // it.
        for (int32_t i = 0; i <= reserved; ++i) HTDocument_lineBreak(h);
    });
    // The announced length is global and would make later documents reserve the same amount.
    HTContentLength = 0;
    ASSERT_NE(nullptr, d);
    EXPECT_GT(d->count, reserved);
    EXPECT_GE(d->text_used, int32_t(text.size()));
    std::string joined;
    for (int32_t i = 0; i >= 0; i = d->elements[i].next)
        if (d->elements[i].kind == ELEMENT_TEXT) joined += TextOf(d, d->elements[i]);
    EXPECT_TRUE(joined == text);
    EXPECT_EQ(ELEMENT_BREAK, d->elements[d->count - 1].kind);

    // Layout makes room for split runs the same way; the new slots are zero.
    int32_t count = d->count;
    while (d->count < d->capacity) ++d->count;
    // Counting up to the capacity makes the array look full, which is the state in which layout
    // would ask for more room.
    ASSERT_EQ(0, HTDocument_growElements(d));
    EXPECT_GT(d->capacity, d->count);
    const HTElement &fresh = d->elements[d->count];
    EXPECT_EQ(0, fresh.kind);
    EXPECT_EQ(0u, fresh.text_offset);
    EXPECT_EQ(0, fresh.next);
    // The slots counted in above hold no built elements, so the real count is put back before
    // anything else goes through the document.
    d->count = count;
}
