// The document builder, its window cache (document pointers kept in 64-bit tags) and the
// plain-text export give the same answers in the 64-bit Windows build as natively.
#include <gtest/gtest.h>

#include <string>

#include "ByteBuffer.h"
#include "HTAnchor.h"
#include "HTDocument.h"
#include "HTMLDTD.h"
#include "Plan.h"
#include "Prefs.h"
#include "StringTable.h"
#include "TextExport.h"

namespace {

// Builds small HTML pages through the document builder, then checks how many the plan's cache
// keeps and what the newest one exports as text. Build sets the plan, address and a new byte
// buffer as the shared target before it opens the document, adds a list item holding a link, then
// a rule, and ends it. Clearing the target afterwards detaches the builder from this plan.
HTDocument *Build(Plan *plan, const char *address, const std::string &text) {
    HTDocument_clearCompleted();
    HTDocument_setTarget(plan, address, ByteBuffer_new());
    HTDocHandle h = HTDocument_new(HTAnchor_parent(HTAnchor_findAddress(address)), nullptr);
    HTDocument_beginList(h, HTML_UL);
    HTDocument_listItem(h);
    HTDocument_beginAnchor(h, "http://h/link", "here");
    for (char c : text) HTDocument_appendCharacter(h, c);
    HTDocument_endAnchor(h);
    HTDocument_endList(h);
    HTDocument_appendRule(h);
    HTDocument_endAppend(h);
    HTDocument_setTarget(nullptr, nullptr, nullptr);
    return HTDocument_completed();
}

}  // namespace

TEST(WinHTDocument, BuildsCachesAndExportsAsNatively) {
    Prefs_SetDefaults();
    Plan *plan = Plan_new(PLAN_KIND_HTML);
    ASSERT_NE(nullptr, plan);
    for (int i = 0; i < 6; ++i) Build(plan, ("http://h/" + std::to_string(i)).c_str(), "page  " + std::to_string(i));
    ASSERT_EQ(4, StringTable_count(&plan->document_cache));
    intptr_t tag = 0;
    // Six pages were added and four remain; the last one added, page 5, sits at index 3.
    ASSERT_EQ(3, StringTable_find(&plan->document_cache, "http://h/5", nullptr, &tag));
    HTDocument *d = reinterpret_cast<HTDocument *>(tag);
    EXPECT_EQ(d, plan->document);
    EXPECT_EQ(6, HTDocument_findName(d, "here"));

    ByteBuffer *text = HTML_ExportPlainText(d);
    ASSERT_NE(nullptr, text);
    // The two spaces in the page text come out as one, and the rule becomes 72 dashes.
    EXPECT_EQ("\x95\tpage 5\r\n\r\n" + std::string(72, '-') + "\r\n",
              std::string(ByteBuffer_data(text), size_t(ByteBuffer_length(text))));
    ByteBuffer_free(text);
    Plan_free(plan);
    HTAnchor_deleteAll();
}
