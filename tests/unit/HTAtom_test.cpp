// Atoms: one pointer per exact byte string, type templates.
#include "HTAtom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ErrRecorder.h"
#include "FailingAlloc.h"

TEST(HTAtom, SameTextSameAtomAndCaseMatters) {
    HTAtom *html = HTAtom_for("text/html");
    ASSERT_NE(nullptr, html);
    EXPECT_EQ(html, HTAtom_for("text/html"));
    EXPECT_STREQ("text/html", HTAtom_name(html));
    HTAtom *upper = HTAtom_for("Text/HTML");
    EXPECT_NE(html, upper);
    EXPECT_STREQ("Text/HTML", HTAtom_name(upper));
    EXPECT_EQ(nullptr, HTAtom_for(nullptr));
    EXPECT_EQ(nullptr, HTAtom_name(nullptr));
}

TEST(HTAtom, ManyStringsIncludingHighBytesStayDistinct) {
    // Far more strings than buckets, many with bytes above 0x7F: every one interns to its own
    // atom and is found again (a signed hash would index outside the table), also while the
    // index grows under them.
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        std::string s = "type/" + std::to_string(i);
        if (i % 2) s += static_cast<char>(0x80 + i % 128);
        if (i % 3 == 0) s.insert(0, 1, static_cast<char>(0xFF));
        texts.push_back(s);
    }
    std::vector<HTAtom *> atoms;
    for (const std::string &s : texts) atoms.push_back(HTAtom_for(s.c_str()));
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_NE(nullptr, atoms[i]);
        EXPECT_EQ(texts[i], HTAtom_name(atoms[i]));
        EXPECT_EQ(atoms[i], HTAtom_for(texts[i].c_str()));
    }
}

TEST(HTAtom, DeleteAllStartsAFreshTable) {
    HTAtom_for("image/gif");
    HTAtom_deleteAll();
    HTAtom *again = HTAtom_for("image/gif");
    ASSERT_NE(nullptr, again);
    EXPECT_STREQ("image/gif", HTAtom_name(again));
    EXPECT_EQ(again, HTAtom_for("image/gif"));
}

TEST(HTAtom, AtomsAreFoundWhenTheIndexCouldNotBeMade) {
    HTAtom_deleteAll();
    HTAtom *first;
    {
        FailingAllocations fail(2);  // the atom and its text, then not the index
        first = HTAtom_for("text/first");
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(1, fail.failures());
    }
    EXPECT_EQ(first, HTAtom_for("text/first"));
    HTAtom *second = HTAtom_for("text/second");  // the index is made now
    EXPECT_EQ(first, HTAtom_for("text/first"));
    EXPECT_EQ(second, HTAtom_for("text/second"));
}

TEST(HTAtom, TemplatesMatchByHalves) {
    struct Case { const char *name, *templ; bool match; };
    const Case cases[] = {
        {"text/html", "text/html", true},   {"text/html", "text/*", true},
        {"text/html", "*/html", true},      {"text/html", "*/*", true},
        {"text/html", "image/*", false},    {"text/html", "text/plain", false},
        {"text/html", "Text/html", false},  {"text/html", "te/*", false},
        {"text/html", "text/htm", false},   {"text", "text/*", false},
        {"text/html", "*", false},          {"texts/html", "text/*", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.match, HTAtom_templateMatch(HTAtom_for(c.name), HTAtom_for(c.templ)))
            << c.name << " against " << c.templ;
    EXPECT_FALSE(HTAtom_templateMatch(nullptr, HTAtom_for("*/*")));
}

TEST(HTAtom, OutOfMemoryIsReported) {
    ErrRecorder errors;
    {
        FailingAllocations fail;
        EXPECT_EQ(nullptr, HTAtom_for("application/x-never-seen"));
    }
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTAtom HTAtom_for", ErrRecorder::texts()[0]);
    // Nothing half-made was left in the table.
    HTAtom *atom = HTAtom_for("application/x-never-seen");
    ASSERT_NE(nullptr, atom);
    EXPECT_STREQ("application/x-never-seen", HTAtom_name(atom));
}
