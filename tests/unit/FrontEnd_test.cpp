// The front-end table: a table lacking a required entry is refused with the entry named and
// the table in force kept; a registered table reaches every layer, and what it leaves out falls
// back to the documented defaults rather than to the previous program's answers.
#include "FrontEnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "DocWindow.h"
#include "HTDraw.h"

namespace {

std::vector<std::string> g_boxes;
void RecordBox(const ERR_Box *box) { g_boxes.push_back(box->text); }

int g_confirms = 0;
int Confirm(const char *) { return ++g_confirms; }

void Nothing(void *) {}
int MakeFont(FontVariant *) { return -1; }

class FrontEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_boxes.clear();
        g_confirms = 0;
        TestFrontEnd_change([](FrontEnd &t) { t.errors.showBox = RecordBox; });
    }
    void TearDown() override { TestFrontEnd_reset(); }
};

}  // namespace

TEST_F(FrontEndTest, ATableLackingARequiredEntryIsRefusedByName) {
    struct Case {
        const char *entry;
        void (*take)(FrontEnd &t);
    };
    const Case cases[] = {
        {"errors.showBox", [](FrontEnd &t) { t.errors.showBox = nullptr; }},
        {"questions.alert", [](FrontEnd &t) { t.questions.alert = nullptr; }},
        {"questions.confirm", [](FrontEnd &t) { t.questions.confirm = nullptr; }},
        {"questions.prompt", [](FrontEnd &t) { t.questions.prompt = nullptr; }},
        {"questions.prompt_password", [](FrontEnd &t) { t.questions.prompt_password = nullptr; }},
        // What one entry makes, its partner must release.
        {"fonts.destroy", [](FrontEnd &t) { t.fonts.create = MakeFont; }},
        {"fonts.closeMeasurer", [](FrontEnd &t) { t.fonts.openMeasurer = [](Plan *) -> Measurer * { return nullptr; }; }},
        {"images.reference",
         [](FrontEnd &t) { t.images.get = [](Plan *, const char *, HTDocAnchor *, HTRequest *, int) -> InlineImage * { return nullptr; }; }},
        {"forms.show",
         [](FrontEnd &t) {
             t.forms.create = [](Plan *, HTDocument *, int32_t) {};
             t.forms.destroy = Nothing;
         }},
        {"forms.destroy",
         [](FrontEnd &t) {
             t.forms.create = [](Plan *, HTDocument *, int32_t) {};
             t.forms.show = [](void *, int) {};
         }},
        {"printing.printAbort", [](FrontEnd &t) { t.printing.printing = [] { return 0; }; }},
    };
    for (const Case &c : cases) {
        g_boxes.clear();
        FrontEnd table = *FrontEnd_current();
        table.questions.confirm = Confirm;
        c.take(table);
        ASSERT_NE(nullptr, FrontEnd_missing(&table)) << c.entry;
        EXPECT_STREQ(c.entry, FrontEnd_missing(&table));
        EXPECT_EQ(-1, FrontEnd_register(&table)) << c.entry;
        // The refusal is reported through the table still in force, and nothing of the refused
        // one was installed: confirm still gives the default answer.
        ASSERT_EQ(1u, g_boxes.size()) << c.entry;
        EXPECT_NE(std::string::npos, g_boxes[0].find(std::string("The front-end table lacks ") + c.entry + "."))
            << g_boxes[0];
        EXPECT_EQ(0, HTConfirm("Sure?")) << c.entry;
        EXPECT_EQ(0, g_confirms);
    }
    EXPECT_STREQ("errors.showBox", FrontEnd_missing(nullptr));
}

TEST_F(FrontEndTest, TheStockTableIsCompleteAndPairsAreOnlyAskedForTogether) {
    FrontEnd table = FrontEnd_unattended();
    EXPECT_EQ(nullptr, FrontEnd_missing(&table));
    table.fonts.destroy = Nothing;  // a release without anything to release is harmless
    table.images.reference = [](InlineImage *, int) {};
    EXPECT_EQ(nullptr, FrontEnd_missing(&table));
}

TEST_F(FrontEndTest, EveryGroupReachesItsLayerAndWhatATableLeavesOutFallsBackToTheDefaults) {
    TestFrontEnd_change([](FrontEnd &t) {
        t.questions.confirm = Confirm;
        t.window.layoutRect = [](Plan *, HTRect *r) { *r = HTRect{0, 0, 620, 380}; };
        t.history.isVisited = [](HTDocument *, int32_t) { return 1; };
        t.files.temp_file = [](const char *) {};
    });
    EXPECT_EQ(1, HTConfirm("Sure?"));
    Plan *window = reinterpret_cast<Plan *>(&g_confirms);  // any record: the answer ignores it
    HTRect rect{};
    HTML_LayoutRect(window, &rect);
    EXPECT_EQ(620, rect.right);
    EXPECT_NE(nullptr, HTDraw_historyHooks().isVisited);
    ERR_Report(ERR_NO_URL, nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{"No URL was specified."}), g_boxes);

    // A table without these entries takes the defaults, not what the previous table said.
    FrontEnd table = FrontEnd_unattended();
    table.errors.showBox = RecordBox;
    ASSERT_EQ(0, FrontEnd_register(&table));
    EXPECT_EQ(0, HTConfirm("Sure?"));
    rect = HTRect{1, 2, 3, 4};
    HTML_LayoutRect(window, &rect);
    EXPECT_EQ(0, rect.right);
    EXPECT_EQ(0, rect.bottom);
    EXPECT_EQ(nullptr, HTDraw_historyHooks().isVisited);
    char path[16] = "x";
    EXPECT_EQ(0, HTChooseSaveFile("a.txt", "Save", path, sizeof path)) << "every save cancelled";
    EXPECT_STREQ("", path);
    EXPECT_EQ(1, g_confirms);
    EXPECT_EQ(0, memcmp(&table, FrontEnd_current(), sizeof table)) << "the table in force is the one given";
}
