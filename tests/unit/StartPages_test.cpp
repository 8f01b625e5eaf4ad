// The bundled start pages: every link leads somewhere (a file of the program directory or a
// named place of its page), and the welcome page shows the kinds of text the browser formats.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The trailing slash matters because Read appends the bare file name to this path.
const std::string kDir = std::string(VORLAN_SOURCE_DIR) + "/pxinit/";

// A file that cannot be opened yields an empty string, so callers treat an empty result as a
// missing page.
std::string Read(const std::string &name) {
    std::ifstream in(kDir + name, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Collects the first capture group of each match, ignoring letter case; pattern needs one group,
// and repeats collapse into one entry.
std::set<std::string> Matches(const std::string &text, const char *pattern) {
    std::set<std::string> found;
    std::regex re(pattern, std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

}  // namespace

TEST(StartPages, EveryLinkLeadsSomewhere) {
    const char *pages[] = {"px-init.htm", "help.htm", "layout.htm"};
    for (const char *page : pages) {
        std::string text = Read(page);
        ASSERT_FALSE(text.empty()) << page;
        std::set<std::string> names = Matches(text, "<A NAME=\"([^\"]+)\"");
        for (const std::string &href : Matches(text, "<A HREF=\"([^\"]+)\"")) {
            // For "#top" the name "top" must be in names, in the same letter case.
            if (href[0] == '#') {
                EXPECT_TRUE(names.count(href.substr(1))) << page << " links to missing place " << href;
            } else {
                EXPECT_EQ(std::string::npos, href.find(':')) << page << ": " << href << " is not local";
                // The whole href is the file name, so "help.htm#top" would fail here.
                EXPECT_FALSE(Read(href).empty()) << page << " links to missing page " << href;
            }
        }
        // Plain char may be signed, which would make bytes from 0x80 up negative and let them
        // pass.
        for (unsigned char c : text) EXPECT_LT(c, 0x80) << page << " holds a byte outside ASCII";
    }
}

TEST(StartPages, WelcomeShowsHeadingsListsGlossaryAndPreformattedText) {
    std::string text = Read("px-init.htm");
    // This search is case-sensitive and wants the bare tag, without attributes.
    for (const char *tag : {"<TITLE>", "<H1>", "<H2>", "<UL>", "<OL>", "<DL>", "<DT>", "<DD>", "<PRE>", "<HR>"})
        EXPECT_NE(std::string::npos, text.find(tag)) << tag;
    // Counts distinct targets, not links.
    EXPECT_GE(Matches(text, "<A HREF=\"(#[^\"]+)\"").size(), 4u) << "links within the page";
    EXPECT_TRUE(Matches(text, "<A HREF=\"(help\\.htm)\"").size() == 1);
    EXPECT_TRUE(Matches(text, "<A HREF=\"(layout\\.htm)\"").size() == 1);
}
