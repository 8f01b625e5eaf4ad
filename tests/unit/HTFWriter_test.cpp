// Saving to disk and external viewers: the proposed name and the size in the save prompt, the
// file written (and nothing under its name when the transfer fails), temporary files, the
// viewer started after the transfer and only then, cancels, write failures, and how the
// viewer's command line is built and run.
#include "HTFWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "ErrRecorder.h"
#include "HTBounded.h"
#include "StreamKit.h"
#include "WAIT.h"

using namespace streamkit;

namespace {

// The save dialog: remembers what it was asked and answers with g_answer ("" cancels).
std::vector<std::string> g_asked;
std::string g_answer;
int ChooseFile(const char *default_name, const char *title, char *path, size_t size) {
    g_asked.push_back(std::string(default_name) + "|" + title);
    if (g_answer.empty()) return 0;
    HTBoundedCopy(path, size, g_answer.c_str());
    return 1;
}

std::vector<std::string> g_tempFiles;
void RememberTempFile(const char *path) { g_tempFiles.push_back(path); }

// Waits (bounded) for a file a started program writes.
std::string WaitForFile(const std::string &path) {
    for (int i = 0; i < 500; ++i) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0) return ReadFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "(never written)";
}

class HTFWriterTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        g_asked.clear();
        g_answer.clear();
        g_tempFiles.clear();
        TestFrontEnd_change([](FrontEnd &t) {
            t.questions.choose_save_file = ChooseFile;
            t.files.temp_file = RememberTempFile;
        });
        HTLoadContext_set(&context_);
        SetAddress("http://h/reports/annual-report.html");
        const char *tmp = getenv("TMPDIR");
        savedTmp_ = tmp ? tmp : "";
        hadTmp_ = tmp != nullptr;
    }
    void TearDown() override {
        TestFrontEnd_change([](FrontEnd &t) { t.files = HTFWriter_Hooks{}; });
        if (hadTmp_)
            setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        StreamTest::TearDown();
    }
    void SetAddress(const char *address) { HTBoundedCopy(address_, sizeof address_, address); }

    char address_[HT_REDIRECTION_BUFFER_SIZE] = "";
    HTLoadContext context_ = {nullptr, address_, sizeof address_};
    std::string savedTmp_;
    bool hadTmp_ = false;
};

void Put(HTSink *sink, const std::string &bytes) { sink->isa->put_block(sink, bytes.data(), static_cast<int>(bytes.size())); }

}  // namespace

TEST_F(HTFWriterTest, TheSaveDialogProposesAShortNameAndNamesTheSize) {
    struct Case {
        const char *address;
        int64_t length;
        const char *asked;
    };
    const Case cases[] = {
        {"http://h/reports/annual-report.html", 0, "annual-r.htm|Download file to:"},
        {"http://h/a.tar.gz", 1, "a.tar.gz|Download 1 byte file to:"},  // the compression kept
        {"http://h/source-1.2.tgz", 1, "source-1.2.tgz|Download 1 byte file to:"},
        {"http://h/README", 998, "README|Download 998 byte file to:"},
        {"http://h/averyverylongname", 999, "averyver|Download 0,999 byte file to:"},
        {"http://h/x.y", 1005, "x.y|Download 1,005 byte file to:"},
        {"http://h/", 9998, "|Download 9,998 byte file to:"},
        {"noslash.txt", 9999, "|Download 9 KB file to:"},
        {"ftp://h/pub/.hidden", 999998, ".hid|Download 999 KB file to:"},
        {"http://h/b.gif", 999999, "b.gif|Download 0.9 MB file to:"},
        {"http://h/c", 2500000, "c|Download 2.5 MB file to:"},
        {"http://h/d", 12345678901LL, "d|Download 12345.6 MB file to:"},
    };
    ErrRecorder errors;
    for (const Case &c : cases) {
        SetAddress(c.address);
        HTContentLength = c.length;
        g_asked.clear();
        EXPECT_EQ(nullptr, SaveLocally(nullptr, nullptr, HTAtom_for("a/b"), WWW_PRESENT(), nullptr));
        ASSERT_EQ(1u, g_asked.size());
        EXPECT_EQ(c.asked, g_asked[0]) << c.address;
    }
    EXPECT_TRUE(ErrRecorder::texts().empty());  // a cancelled dialog is no error

    // Without a window there is no address to take a name from.
    HTLoadContext_set(nullptr);
    g_asked.clear();
    HTContentLength = 0;
    SaveLocally(nullptr, nullptr, HTAtom_for("a/b"), WWW_PRESENT(), nullptr);
    EXPECT_EQ(std::vector<std::string>{"|Download file to:"}, g_asked);
}

TEST_F(HTFWriterTest, SaveLocallyWritesEveryByteToTheChosenFile) {
    TempDir dir;
    g_answer = dir.file("saved.bin");
    Request request(HTRequest_new());
    HTSink *sink = SaveLocally(request.get(), nullptr, HTAtom_for("image/gif"), WWW_UNKNOWN(), nullptr);
    ASSERT_NE(nullptr, sink);
    EXPECT_STREQ("FileWriter", sink->isa->name);
    Put(sink, std::string("GIF\r\n\0\xff", 7));
    sink->isa->put_character(sink, '\r');
    sink->isa->put_string(sink, "end");
    sink->isa->free(sink);
    EXPECT_EQ(std::string("GIF\r\n\0\xff\rend", 11), ReadFile(g_answer));

    ErrRecorder errors;
    g_answer = dir.file("no/such/folder/x");
    EXPECT_EQ(nullptr, SaveLocally(request.get(), nullptr, HTAtom_for("image/gif"), WWW_UNKNOWN(), nullptr));
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Can't open local file to write into.", ErrRecorder::texts()[0]);
}

TEST_F(HTFWriterTest, ACancelDuringTheTransferRaisesTheInterruptedFlag) {
    static uint32_t now;
    static int pumps, cancel;
    now = 0;
    pumps = cancel = 0;
    WAIT_Hooks hooks = {};
    hooks.pump = [] {
        ++pumps;
        return cancel;
    };
    const WAIT_Hooks previousHooks = FrontEnd_current()->progress;
    TestFrontEnd_change([&hooks](FrontEnd &t) { t.progress = hooks; });
    WAIT_ClockFn previousClock = WAIT_SetClock([] { return now += 50; });  // never throttled
    WaitFrame frame;
    WaitFrame *previous = WAIT_Push(&frame, 1, "Downloading: x");

    TempDir dir;
    g_answer = dir.file("partial");
    HTContentLength = 100;
    HTSink *sink = SaveLocally(nullptr, nullptr, HTAtom_for("a/b"), WWW_UNKNOWN(), nullptr);
    ASSERT_NE(nullptr, sink);
    EXPECT_EQ(100, WAIT_Top()->total);
    Put(sink, "0123456789");
    EXPECT_EQ(0, HTInterrupted);
    EXPECT_EQ(10, WAIT_Top()->current);
    cancel = 1;  // the user presses Esc
    Put(sink, "0123456789");
    EXPECT_EQ(1, HTInterrupted);
    EXPECT_EQ(20, WAIT_Top()->current);
    int pumped = pumps;
    Put(sink, "more");  // what is still in flight lands, without further progress calls
    EXPECT_EQ(pumped, pumps);
    sink->isa->abort(sink, 0);
    EXPECT_EQ("(missing)", ReadFile(g_answer)) << "no partial file under the chosen name";
    EXPECT_EQ(std::vector<std::string>{}, Listing(dir.path()));

    WAIT_Pop(previous);
    TestFrontEnd_change([previousHooks](FrontEnd &t) { t.progress = previousHooks; });
    WAIT_SetClock(previousClock);
}

TEST_F(HTFWriterTest, AViewerStartsOnATemporaryFileOnceTheDataIsComplete) {
    TempDir dir;
    std::string tmp = dir.file("temp dir with spaces");
    ASSERT_EQ(0, mkdir(tmp.c_str(), 0700));
    setenv("TMPDIR", tmp.c_str(), 1);
    gPrefs.useTemporaryFiles = 1;
    std::string copy = dir.file("viewed");
    std::string command = "cp %s " + copy;

    HTSink *sink = SaveAndExecute(nullptr, command.c_str(), HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, sink);
    EXPECT_TRUE(g_asked.empty());  // no dialog with temporary files
    ASSERT_EQ(1u, g_tempFiles.size());
    const std::string &name = g_tempFiles[0];
    const std::string head = tmp + "/gtr";
    ASSERT_EQ(head, name.substr(0, head.size()));
    ASSERT_GT(name.size(), head.size() + 4);
    ASSERT_EQ(".jpe", name.substr(name.size() - 4));
    std::string counter = name.substr(head.size(), name.size() - head.size() - 4);
    ASSERT_TRUE(std::all_of(counter.begin(), counter.end(), ::isdigit)) << name;
    Put(sink, "JFIF data");
    EXPECT_EQ("(missing)", ReadFile(copy));  // nothing is started before the end
    sink->isa->free(sink);
    EXPECT_EQ("JFIF data", WaitForFile(copy));
    EXPECT_EQ("JFIF data", ReadFile(g_tempFiles[0]));

    // A name that exists already is never written over: the counter moves on.
    int n = std::stoi(counter);
    std::string taken = tmp + "/gtr" + std::to_string(n + 1) + ".jpe";
    WriteFile(taken, "someone else's");
    sink = SaveAndExecute(nullptr, nullptr, HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, sink);
    sink->isa->free(sink);
    EXPECT_EQ("someone else's", ReadFile(taken));
    ASSERT_EQ(2u, g_tempFiles.size());
    EXPECT_EQ(tmp + "/gtr" + std::to_string(n + 2) + ".jpe", g_tempFiles[1]);
}

TEST_F(HTFWriterTest, AFailedTransferLeavesNoFileUnderTheChosenNameAndStartsNoViewer) {
    ErrRecorder errors;
    TempDir dir;
    g_answer = dir.file("part.jpg");
    HTSink *sink = SaveAndExecute(nullptr, "/no/such/viewer %s", HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, sink);
    EXPECT_EQ(1u, g_asked.size());  // without temporary files the user names the file
    Put(sink, "half");
    // While the data arrives it is written beside the chosen name, not under it.
    EXPECT_EQ("(missing)", ReadFile(g_answer));
    EXPECT_EQ(std::vector<std::string>{"part.jpg.part"}, Listing(dir.path()));
    sink->isa->abort(sink, 0);
    EXPECT_EQ(std::vector<std::string>{}, Listing(dir.path()));
    EXPECT_TRUE(ErrRecorder::texts().empty());

    // A file the transfer was to replace stays as it was when it fails, and is replaced when it
    // succeeds; a name taken by a stray part file of another transfer is left alone.
    WriteFile(g_answer, "the old picture");
    WriteFile(g_answer + ".part", "another transfer's");
    for (bool complete : {false, true}) {
        sink = SaveLocally(nullptr, nullptr, HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
        ASSERT_NE(nullptr, sink);
        Put(sink, "the new picture");
        if (complete)
            sink->isa->free(sink);
        else
            sink->isa->abort(sink, 0);
        EXPECT_EQ(complete ? "the new picture" : "the old picture", ReadFile(g_answer));
        EXPECT_EQ((std::vector<std::string>{"part.jpg", "part.jpg.part"}), Listing(dir.path()));
        EXPECT_EQ("another transfer's", ReadFile(g_answer + ".part"));
    }

    // The same writer ended with free does try to start the viewer.
    sink = SaveAndExecute(nullptr, "/no/such/viewer %s", HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, sink);
    sink->isa->free(sink);
    EXPECT_EQ("", ReadFile(g_answer));
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Could not execute command (error 2): /no/such/viewer \"" + g_answer + "\"", ErrRecorder::texts()[0]);

    // Cancelling the dialog ends it all quietly; a file that cannot be made is reported.
    ErrRecorder::texts().clear();
    g_answer.clear();
    EXPECT_EQ(nullptr, SaveAndExecute(nullptr, "v %s", HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr));
    EXPECT_TRUE(ErrRecorder::texts().empty());
    g_answer = dir.file("no/folder/x");
    EXPECT_EQ(nullptr, SaveAndExecute(nullptr, "v %s", HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr));
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Can't open external document file!", ErrRecorder::texts()[0]);
}

TEST_F(HTFWriterTest, AFullDiskIsReportedAndStartsNoViewer) {
    ErrRecorder errors;
    g_answer = "/dev/full";
    HTSink *sink = SaveAndExecute(nullptr, "/no/such/viewer %s", HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, sink);
    // More than the writer's stream buffer holds, so the system sees a write during the transfer.
    Put(sink, std::string(200000, 'x'));
    EXPECT_EQ(1, HTInterrupted);  // the transfer stops
    sink->isa->free(sink);
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("The program couldn't save the file /dev/full.  The disk may be full.", ErrRecorder::texts()[0]);
}

TEST_F(HTFWriterTest, TheViewerCommandQuotesTheFileNameInItsFirstThreePlaces) {
    TempDir dir;
    // A script that writes its arguments, one a line, and the folder it runs in; the output
    // appears whole, so the test never reads it half written.
    std::string script = dir.file("args.sh");
    WriteFile(script, "#!/bin/sh\nout=\"$1\"; shift\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.tmp\"\n"
                      "mv \"$out.tmp\" \"$out\"\n");
    chmod(script.c_str(), 0755);
    struct Case {
        const char *templ;
        std::string want;  // the arguments after the output file
    };
    std::string file = dir.file("a b; rm -rf x & y.jpg");
    const Case cases[] = {
        {" %s", file + "\n"},
        {" %s %s %s %s", file + "\n" + file + "\n" + file + "\n%s\n"},
        {" \"%s\"", file + "\n"},
        {" -f%s", "-f" + file + "\n"},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string out = dir.file("out" + std::to_string(n++));
        g_answer = file;
        std::string templ = script + " " + out + c.templ;
        HTSink *sink = SaveAndExecute(nullptr, templ.c_str(), HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
        ASSERT_NE(nullptr, sink);
        sink->isa->free(sink);
        EXPECT_EQ(dir.path() + "\n" + c.want, WaitForFile(out)) << c.templ;
    }
    // A name with a double quote could end the quoting: no viewer is started for it.
    ErrRecorder errors;
    g_answer = dir.file("quote\".jpg");
    EXPECT_EQ(nullptr, SaveAndExecute(nullptr, "v %s", HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr));
    ASSERT_EQ(1u, ErrRecorder::texts().size());
    EXPECT_EQ("Can't open external document file!", ErrRecorder::texts()[0]);
}

TEST_F(HTFWriterTest, ExecuteCommandStartsProgramsAndReportsThoseItCannot) {
    TempDir dir;
    std::string marker = dir.file("started");
    EXPECT_EQ(0, ExecuteCommand(("touch " + marker).c_str()));
    for (int i = 0; i < 500 && access(marker.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(0, access(marker.c_str(), F_OK));

    ErrRecorder errors;
    EXPECT_EQ(-1, ExecuteCommand("no-such-viewer-program file.gif"));
    EXPECT_EQ(-1, ExecuteCommand(""));
    EXPECT_EQ(-1, ExecuteCommand(nullptr));
    ASSERT_EQ(2u, ErrRecorder::texts().size());
    EXPECT_EQ("Could not execute command (error 2): no-such-viewer-program file.gif", ErrRecorder::texts()[0]);
    EXPECT_EQ(nullptr, HTFWriter_new(nullptr));
}
