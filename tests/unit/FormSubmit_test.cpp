// Forms sent to a real CGI script behind nginx (tests/peers/http-peers runs echo.cgi under
// fcgiwrap, which logs what it received): GET queries and POST bodies of every kind of field,
// reset, radio groups, Tab order, Enter, image buttons, the searchable index, and an address
// too long to send. The fields' controls are stand-ins kept in the test, so what a user typed
// is what the test puts there. Every test has "Live" in its name.
#include "FormSubmit.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "../common/Peers.h"
#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "HTAccess.h"
#include "HTDocument.h"
#include "HTTCP.h"
#include "HTTP.h"
#include "Navigate.h"
#include "Net.h"
#include "Plan.h"
#include "StreamKit.h"
#include "TextExport.h"

namespace {

// A stand-in for a control window: its text, check and selected items.
struct Control {
    std::string text;
    int check = 0;
    std::vector<int> selected;
};
std::deque<Control> g_controls;

Control &Of(void *window) { return *static_cast<Control *>(window); }

FormControl_Hooks StandIns() {
    FormControl_Hooks h{};
    h.create = [](Plan *, HTDocument *d, int32_t i) {
        FormControl *c = d->elements[i].control;
        g_controls.emplace_back();
        Control &k = g_controls.back();
        k.text.assign(d->text + c->value_offset, c->value_length);
        k.check = c->initial_check;
        for (int32_t o = 0; o < c->option_count; ++o) k.selected.push_back(c->options[o].selected);
        c->window = &k;
    };
    h.show = [](void *, int) {};
    h.destroy = [](void *) {};
    h.getText = [](void *w, size_t *n) {
        const std::string &t = Of(w).text;
        char *copy = static_cast<char *>(malloc(t.size() + 1));
        memcpy(copy, t.c_str(), t.size() + 1);
        *n = t.size();
        return copy;
    };
    h.setText = [](void *w, const char *text) { Of(w).text = text; };
    h.getCheck = [](void *w) { return Of(w).check; };
    h.setCheck = [](void *w, int on) { Of(w).check = on; };
    h.isSelected = [](void *w, int, int32_t item) { return Of(w).selected[size_t(item)]; };
    h.setSelected = [](void *w, int kind, int32_t item, int on) {
        if (kind != ELEMENT_MULTI_LISTBOX && on) Of(w).selected.assign(Of(w).selected.size(), 0);
        Of(w).selected[size_t(item)] = on;
    };
    return h;
}

// What echo.cgi received, one request.
struct Seen {
    std::string method, query, type, length, body;
};

// The JSON string value of key in line (echo.cgi writes plain JSON, escapes only as needed).
std::string Field(const std::string &line, const std::string &key) {
    size_t at = line.find("\"" + key + "\": \"");
    if (at == std::string::npos) return "(none)";
    std::string v;
    for (size_t i = at + key.size() + 5; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            if (line[i] == 'r') v += '\r';
            else if (line[i] == 'n') v += '\n';
            else v += line[i];
        } else {
            v += line[i];
        }
    }
    return v;
}

class FormSubmitLiveTest : public streamkit::StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        ASSERT_TRUE(peers::Get().ok()) << "no test servers (tests/peers/http-peers)";
        log_ = peers::Get().site.substr(0, peers::Get().site.rfind('/')) + "/cgi.log";
        HTAccessInit();
        ASSERT_EQ(0, NET_Bind(1));
        HTRegisterProtocol(&HTTP);
        HTConn_clearCache();
        TestFrontEnd_change([](FrontEnd &t) { t.forms = StandIns(); });
        plan_ = Plan_new(PLAN_KIND_HTML);
        ASSERT_NE(nullptr, plan_);
    }
    void TearDown() override {
        Plan_free(plan_);
        g_controls.clear();
        TestFrontEnd_change([](FrontEnd &t) { t.forms = FormControl_Hooks{}; });
        NET_Unbind();
        HTDocument_clearCompleted();
        StreamTest::TearDown();
    }

    std::string Address(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(peers::Get().nginx) + path;
    }
    // Shows the form page path; its document.
    HTDocument *Open(const std::string &path) {
        EXPECT_EQ(0, HTML_LoadAddress(plan_, Address(path).c_str(), 1, 0, 0, 0)) << path;
        return plan_->document;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    Seen Last() const {
        std::vector<std::string> lines = Lines();
        if (lines.empty()) return Seen{"(nothing)", "", "", "", ""};
        const std::string &l = lines.back();
        return Seen{Field(l, "method"), Field(l, "query"), Field(l, "type"), Field(l, "length"), Field(l, "body")};
    }
    // The first element of kind whose NAME is name ("" for the first of kind).
    int32_t Find(int kind, const std::string &name = "", int nth = 0) const {
        const HTDocument *d = plan_->document;
        for (int32_t i = 0; d && i >= 0 && i < d->count; i = d->elements[i].next) {
            const HTElement &e = d->elements[i];
            if (e.kind != kind || !e.control) continue;
            std::string n(d->text + e.control->name_offset, e.control->has_name ? e.control->name_length : 0);
            if ((name.empty() || n == name) && nth-- == 0) return i;
        }
        return -1;
    }
    Control &ControlOf(int32_t i) { return Of(plan_->document->elements[i].control->window); }

    Plan *plan_ = nullptr;
    std::string log_;
};

}  // namespace

TEST_F(FormSubmitLiveTest, LiveGetSendsEveryKindOfFieldAndResetRestoresThem) {
    ASSERT_NE(nullptr, Open("/forms/fields.html"));
    const std::string initial =
        "q=a+b%26c&pw=pass&c=red&c=green&r=l&pick=2&many=x&many=z&t=line+one%0d%0aline+two"
        "&h=hidden+value&=nameless";
    const int32_t send = Find(ELEMENT_SUBMIT);
    ASSERT_GE(send, 0);
    EXPECT_EQ(0, HTDocument_submitForm(plan_, send, nullptr));
    Seen s = Last();
    EXPECT_EQ("GET", s.method);
    EXPECT_EQ(initial, s.query);
    EXPECT_EQ(Address("/cgi-bin/echo.cgi?" + initial), plan_->document->anchor->address);

    // Back to the form (from the cache): what the user changes is what is sent.
    ASSERT_EQ(0, Navigate_HistoryGo(plan_, 1));
    ControlOf(Find(ELEMENT_TEXT_FIELD, "q")).text = "typed here";
    ControlOf(Find(ELEMENT_CHECKBOX, "c", 1)).check = 0;
    ControlOf(Find(ELEMENT_CHECKBOX, "plain")).check = 1;
    ControlOf(Find(ELEMENT_DROPDOWN, "pick")).selected = {0, 0, 1};
    ControlOf(Find(ELEMENT_MULTI_LISTBOX, "many")).selected = {0, 1, 0};
    ControlOf(Find(ELEMENT_TEXTAREA, "t")).text = "";
    HTDocument_selectRadio(plan_->document, Find(ELEMENT_RADIO, "r"));
    EXPECT_EQ(0, HTDocument_submitForm(plan_, send, nullptr));
    EXPECT_EQ("q=typed+here&pw=pass&c=red&plain=on&r=s&pick=three&many=y&t=&h=hidden+value&=nameless", Last().query);

    ASSERT_EQ(0, Navigate_HistoryGo(plan_, 1));
    HTDocument_resetForm(plan_, Find(ELEMENT_RESET));
    EXPECT_EQ(0, HTDocument_submitForm(plan_, send, nullptr));
    EXPECT_EQ(initial, Last().query);
}

TEST_F(FormSubmitLiveTest, LivePostSendsTheBodyWithItsTypeAndExactLength) {
    ASSERT_NE(nullptr, Open("/forms/post.html"));
    ControlOf(Find(ELEMENT_TEXT_FIELD, "w")).text = "hello world = 100%";
    ASSERT_EQ(0, HTDocument_submitForm(plan_, Find(ELEMENT_SUBMIT), nullptr));
    const std::string body = "w=hello+world+%3d+100%25&notes=first%0d%0asecond&agree=on";
    Seen s = Last();
    EXPECT_EQ("POST", s.method);
    EXPECT_EQ("kept=no", s.query) << "a POST goes to its ACTION as it is";
    EXPECT_EQ("application/x-www-form-urlencoded", s.type);
    EXPECT_EQ(std::to_string(body.size()), s.length);
    EXPECT_EQ(body, s.body);
    // The body and type are the submission's only: the next load is a plain GET.
    EXPECT_EQ(nullptr, plan_->post_request->post_content_type);
    EXPECT_EQ(0, HTML_LoadAddress(plan_, Address("/cgi-bin/echo.cgi?after").c_str(), 1, 0, 1, 0));
    s = Last();
    EXPECT_EQ("GET", s.method);
    EXPECT_EQ("", s.body);
    EXPECT_EQ("", s.length);
}

TEST_F(FormSubmitLiveTest, LiveAFailedPostLeavesNoBodyBehind) {
    ASSERT_NE(nullptr, Open("/forms/dead.html"));
    {
        ErrRecorder errors;
        EXPECT_EQ(-1, HTDocument_submitForm(plan_, Find(ELEMENT_SUBMIT), nullptr));
        EXPECT_FALSE(errors.texts().empty());
    }
    EXPECT_EQ(nullptr, plan_->post_request->post_content_type);
    EXPECT_EQ(Address("/forms/dead.html"), plan_->document->anchor->address) << "the form stays";
    EXPECT_EQ(0, HTML_LoadAddress(plan_, Address("/cgi-bin/echo.cgi?next").c_str(), 1, 0, 1, 0));
    EXPECT_EQ("GET", Last().method);
    EXPECT_EQ("", Last().body);
}

TEST_F(FormSubmitLiveTest, LiveRadioGroupsTabOrderAndAnImageButtonsClickPoint) {
    HTDocument *d = Open("/forms/fields.html");
    ASSERT_NE(nullptr, d);
    // r in the second form is a group of its own.
    const int32_t small = Find(ELEMENT_RADIO, "r", 0), large = Find(ELEMENT_RADIO, "r", 1),
                  medium = Find(ELEMENT_RADIO, "r", 2);
    HTDocument_selectRadio(d, small);
    EXPECT_EQ(1, ControlOf(small).check);
    EXPECT_EQ(0, ControlOf(large).check);
    EXPECT_EQ(1, ControlOf(medium).check);

    // Tab runs on through the document; Shift+Tab from a form's first field wraps to its last.
    const int32_t q = Find(ELEMENT_TEXT_FIELD, "q"), pw = Find(ELEMENT_PASSWORD), reset = Find(ELEMENT_RESET);
    EXPECT_EQ(pw, HTForm_nextControl(d, q, 0));
    EXPECT_EQ(q, HTForm_nextControl(d, pw, 1));
    EXPECT_EQ(reset, HTForm_nextControl(d, q, 1));
    EXPECT_EQ(medium, HTForm_nextControl(d, reset, 0));

    // The image button sends the point on its picture last, after the form's own fields.
    const int32_t map = Find(ELEMENT_IMAGE_BUTTON);
    ASSERT_GE(map, 0);
    int32_t x0 = 0, y0 = 0;
    HTDocument_imagePoint(d, map, 0, 0, &x0, &y0);  // the picture's origin, frame included, is -(x0, y0)
    const HTPoint click = {-x0 + 7, -y0 + 3};
    ASSERT_EQ(0, HTDocument_submitForm(plan_, map, &click));
    Seen s = Last();
    EXPECT_EQ("POST", s.method);
    EXPECT_EQ("r=m&map.x=7&map.y=3", s.body);
}

TEST_F(FormSubmitLiveTest, LiveEnterInTheOnlyFieldAndTheSearchableIndex) {
    HTDocument *d = Open("/forms/search.html");
    ASSERT_NE(nullptr, d);
    const int32_t field = Find(ELEMENT_TEXT_FIELD, "isindex");
    ASSERT_GE(field, 0);
    EXPECT_EQ(FORM_ENTER_INDEX, HTForm_enterAction(d, field));
    ControlOf(field).text = "two words&more";
    ASSERT_EQ(0, HTDocument_submitIndex(plan_, field));
    EXPECT_EQ("two+words%26more", Last().query);

    // Another single field submits its form (METHOD=put is a GET); one of several does nothing.
    d = Open("/forms/one.html");
    const int32_t look = Find(ELEMENT_TEXT_FIELD, "look");
    EXPECT_EQ(FORM_ENTER_SUBMIT, HTForm_enterAction(d, look));
    ControlOf(look).text = "x";
    ASSERT_EQ(0, HTDocument_submitForm(plan_, look, nullptr));
    EXPECT_EQ("GET", Last().method);
    EXPECT_EQ("look=x", Last().query);
    d = Open("/forms/fields.html");
    EXPECT_EQ(FORM_ENTER_NOTHING, HTForm_enterAction(d, Find(ELEMENT_TEXT_FIELD, "q")));
    EXPECT_EQ(FORM_ENTER_NOTHING, HTForm_enterAction(d, Find(ELEMENT_TEXTAREA)));
    EXPECT_EQ(FORM_ENTER_SUBMIT, HTForm_enterAction(d, Find(ELEMENT_SUBMIT)));
    EXPECT_EQ(FORM_ENTER_RESET, HTForm_enterAction(d, Find(ELEMENT_RESET)));
}

TEST_F(FormSubmitLiveTest, LiveAnAddressTooLongToSendIsRefusedNotCut) {
    ASSERT_NE(nullptr, Open("/forms/fields.html"));
    const size_t before = Lines().size();
    ControlOf(Find(ELEMENT_TEXT_FIELD, "q")).text = std::string(1100, 'x');
    ErrRecorder errors;
    EXPECT_EQ(-1, HTDocument_submitForm(plan_, Find(ELEMENT_SUBMIT), nullptr));
    EXPECT_EQ(1u, errors.texts().size());
    EXPECT_EQ(before, Lines().size()) << "nothing reached the server";
    EXPECT_EQ(Address("/forms/fields.html"), plan_->document->anchor->address);
}

TEST_F(FormSubmitLiveTest, LiveTheTextWithFieldsShowsEveryFieldAsATextTerminalWould) {
    HTDocument *d = Open("/forms/fields.html");
    ASSERT_NE(nullptr, d);
    std::string text;
    ASSERT_EQ(0, TextExport_WriteWithFields(d, "\n", [](void *to, const char *b, size_t n) {
        static_cast<std::string *>(to)->append(b, n);
        return 0;
    }, &text));
    EXPECT_EQ("Every kind of field\n\n\n"
              "Name: [a b&c_______] Secret: [****__] \n"
              "Colours: [X] red [X] green [ ] plain \n"
              "Size: ( ) small (*) large \n"
              "Pick: [two] Many: [x, z] \n"
              "[line one____________]\n[line two____________]\n[nameless____________]\n"
              "[Send] [Reset]\n"
              "Size again: (*) medium [Submit form]  ",
              text);
    // The plain text of Copy and Save As has no fields.
    std::string plain;
    TextExport_WritePlainText(d, "\n", [](void *to, const char *b, size_t n) {
        static_cast<std::string *>(to)->append(b, n);
        return 0;
    }, &plain);
    EXPECT_EQ(std::string::npos, plain.find('['));
}
