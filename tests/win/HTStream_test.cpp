// Local files, saving and viewers on Windows under Wine: file addresses become drive paths,
// text files are read in text mode and binary files byte for byte, temporary files go to the
// system's temporary folder, and viewers start through CreateProcess.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "ERR.h"
#include "FileIO.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTBounded.h"
#include "HTFWriter.h"
#include "HTFile.h"
#include "HTFormat.h"
#include "HostName.h"
#include "Prefs.h"

namespace {

// Runs local file loading, saving and viewer start-up against real files in the temporary folder.
// Loaded bytes travel from the file through a converter into a Kept sink, which appends them to
// g_body; errors travel through the front end's showBox hook into g_reports. These globals, like
// the suffix and protocol registries, are shared by the tests, so the fixture clears them before
// each one. Take frees the C strings that the library returns and shows null as "(null)".
std::string Take(char *s) {
    std::string result = s ? s : "(null)";
    free(s);
    return result;
}

std::vector<std::string> g_reports;
void Record(const ERR_Box *box) { g_reports.push_back(box->text); }

// A sink that keeps what it is given.
struct Kept : HTSink {
    std::string *bytes;
};
std::string g_body;
int g_freed = 0;
void K_char(HTSink *me, char c) { *static_cast<Kept *>(me)->bytes += c; }
void K_string(HTSink *me, const char *s) { *static_cast<Kept *>(me)->bytes += s; }
void K_block(HTSink *me, const char *b, int n) { static_cast<Kept *>(me)->bytes->append(b, static_cast<size_t>(n)); }
// Ends the sink normally: the count goes up and the sink deletes itself, while the collected bytes
// live on in g_body.
void K_free(HTSink *me) {
    ++g_freed;
    delete static_cast<Kept *>(me);
}
// Leaves g_freed alone, so a load that was aborted cannot pass for one that finished.
void K_abort(HTSink *me, int) { delete static_cast<Kept *>(me); }
const HTSinkClass kKeptClass = {"Kept", K_free, K_abort, K_char, K_string, K_block};
// Ignores what it is asked to convert and always hands back a new sink on g_body; whoever receives
// it must end it with free or abort, since that is what deletes it.
HTSink *KeepConverter(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) {
    Kept *k = new Kept;
    k->isa = &kKeptClass;
    k->bytes = &g_body;
    return k;
}

std::string TempFolder() {
    char dir[MAX_PATH];
    // Callers append a file name directly to the result, so they count on a closing backslash.
    EXPECT_GT(PL_TempDirectory(dir, sizeof dir), 0u);
    return dir;
}

// Returns void because ASSERT_NE leaves the function with a bare return. Binary mode keeps the CR
// LF pairs exactly as given.
void WriteFile(const std::string &path, const std::string &bytes) {
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, fp) << path;
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
}

std::string ReadFile(const std::string &path) {
    FILE *fp = fopen(path.c_str(), "rb");
    // A marker in place of an empty string keeps a missing file apart from an empty one.
    if (!fp) return "(missing)";
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
    fclose(fp);
    return bytes;
}

// The file address of a drive path: C:\x\y.txt gives file:///C|/x/y.txt.
std::string FileAddress(std::string path) {
    for (char &c : path) {
        if (c == '\\') c = '/';
        if (c == ':') c = '|';
    }
    return "file:///" + path;
}

class WinHTStream : public ::testing::Test {
  protected:
    void SetUp() override {
        TestFrontEnd_change([](FrontEnd &t) { t.errors.showBox = Record; });
        g_reports.clear();
        g_body.clear();
        g_freed = 0;
        HTInterrupted = 0;
        HTSuffix_deleteAll();
        HTAccess_deleteAll();
        Prefs_SetDefaults();
        gApp.settingsFile[0] = '\0';
    }
    void TearDown() override {
        TestFrontEnd_reset();
        HTAnchor_deleteAll();
    }
};

}  // namespace

TEST_F(WinHTStream, FileAddressesBecomeDrivePaths) {
    // The machine's own name goes into one of the cases below, as an address naming this host must
    // be treated as local.
    char host[256] = "";
    ASSERT_GT(PL_LocalHostName(host, sizeof host), 0u);
    struct Case {
        std::string address, want;
    };
    const Case cases[] = {
        {"file:///C|/dir/page.htm", "C:\\dir\\page.htm"},
        {"file://localhost/C:/dir/page.htm", "C:\\dir\\page.htm"},
        {std::string("file://") + host + "/C:/dir/page.htm", "C:\\dir\\page.htm"},
        {"file:/readme.txt", "\\readme.txt"},
        {"file:///C|/My%20Documents/a.txt", "C:\\My Documents\\a.txt"},
        {"file:///C|/dir/", "C:\\dir\\"},
        {"file:///C:\\a\\b\\", "C:\\a\\b"},  // backslashes written as such lose the last one
        {"file:///C|/x..y/a", "C:\\x..y\\a"},
        {"pxinit/px-init.htm", "pxinit\\px-init.htm"},
        {"file://otherhost/pub/x", "/Net/otherhost/pub/x"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, Take(HTLocalName(c.address.c_str()))) << c.address;
}

TEST_F(WinHTStream, TextFilesAreReadInTextModeAndOthersByteForByte) {
    std::string dir = TempFolder();
    std::string text = dir + "vorlan-text.txt", gif = dir + "vorlan-pic.gif";
    WriteFile(text, "one\r\ntwo\r\n");
    // The explicit length of 10 is needed: a plain C string would stop at the NUL and lose the
    // last two bytes.
    WriteFile(gif, std::string("GIF89a\r\n\0\xff", 10));
    struct Case {
        std::string path;
        const char *type;
        std::string body;
    };
    const Case cases[] = {
        {text, "text/plain", "one\ntwo\n"},
        {gif, "image/gif", std::string("GIF89a\r\n\0\xff", 10)},
    };
    for (const Case &c : cases) {
        HTRequest *request = HTRequest_new();
        // The converter is registered for the expected type alone, so g_body fills only if the
        // file was recognised as that type.
        HTSetConversion(request->conversions, c.type, "www/present", KeepConverter, 1.0f, 0, 0);
        g_body.clear();
        EXPECT_EQ(1, HTLoadAbsolute(FileAddress(c.path).c_str(), request)) << FileAddress(c.path);
        EXPECT_EQ(c.body, g_body);
        EXPECT_EQ(1, g_freed);
        // Reset for the next case, so that each load is seen to end its own sink once.
        g_freed = 0;
        HTRequest_delete(request);
    }
    HTRequest *request = HTRequest_new();
    EXPECT_EQ(0, HTLoadAbsolute(FileAddress(dir + "vorlan-missing.txt").c_str(), request));
    // HTLoadFile is called directly here, so the anchor and its physical address have to be set by
    // hand first.
    request->anchor = HTAnchor_parent(HTAnchor_findAddress(FileAddress(dir).c_str()));
    HTAnchor_setPhysical(request->anchor, FileAddress(dir).c_str());
    EXPECT_EQ(-403, HTLoadFile(request));  // folders are not listed
    HTRequest_delete(request);
    DeleteFileA(text.c_str());
    DeleteFileA(gif.c_str());
}

TEST_F(WinHTStream, AViewerStartsOnATemporaryFileThroughCreateProcess) {
    gPrefs.useTemporaryFiles = 1;
    std::string dir = TempFolder();
    std::string copy = dir + "vorlan viewed copy.jpg";
    // Removes a copy left by an earlier run, which would otherwise satisfy the check below at
    // once.
    DeleteFileA(copy.c_str());
    // The copy's name contains spaces, so it is quoted; %s is where the temporary file's name
    // goes.
    std::string command = "cmd.exe /c copy %s \"" + copy + "\"";
    HTSink *sink = SaveAndExecute(nullptr, command.c_str(), HTAtom_for("image/jpeg"), WWW_PRESENT(), nullptr);
    ASSERT_NE(nullptr, sink);
    sink->isa->put_block(sink, "JFIF", 4);
    sink->isa->free(sink);
    std::string got;
    // The command runs in its own process, so the copy appears some time later: it is looked for
    // every 10 ms, for about 10 seconds at most.
    for (int i = 0; i < 1000 && (got = ReadFile(copy)) != "JFIF"; ++i) Sleep(10);
    EXPECT_EQ("JFIF", got);
    EXPECT_TRUE(g_reports.empty());
    DeleteFileA(copy.c_str());
}

TEST_F(WinHTStream, AViewerThatCannotStartIsReportedWithTheSystemError) {
    EXPECT_EQ(-1, ExecuteCommand("C:\\no\\such\\viewer.exe file.gif"));
    ASSERT_EQ(1u, g_reports.size());
    int error = 0;
    char tail[128] = "";
    // Both fields must match for a result of 2. The width 127 leaves room for the NUL in tail.
    ASSERT_EQ(2, sscanf(g_reports[0].c_str(), "Could not execute command (error %d): %127[^\n]", &error, tail));
    // The folder is missing as well as the program, so either error code is a fair answer.
    EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) << error;
    EXPECT_STREQ("C:\\no\\such\\viewer.exe file.gif", tail);
}

TEST_F(WinHTStream, NewFilesAreNeverWrittenOverAndHandlesReadThroughTheFileSeam) {
    std::string path = TempFolder() + "vorlan-new.bin";
    DeleteFileA(path.c_str());
    FILE *fp = PL_CreateNewFile(path.c_str());
    ASSERT_NE(nullptr, fp);
    fputs("first", fp);
    fclose(fp);
    // The second creation must fail and leave the first contents in place, which the next line
    // confirms.
    EXPECT_EQ(nullptr, PL_CreateNewFile(path.c_str()));
    EXPECT_EQ("first", ReadFile(path));

    OFSTRUCT of;
    HFILE handle = OpenFile(path.c_str(), &of, OF_READ);
    ASSERT_NE(HFILE_ERROR, handle);
    char buf[16];
    // The buffer is larger than the file, so the read returns the 5 bytes there are; the next one
    // returns 0 for end of file.
    EXPECT_EQ(5, PL_FileRead(handle, buf, sizeof buf));
    EXPECT_EQ("first", std::string(buf, 5));
    EXPECT_EQ(0, PL_FileRead(handle, buf, sizeof buf));
    EXPECT_EQ(0, PL_FileClose(handle));
    DeleteFileA(path.c_str());
}
