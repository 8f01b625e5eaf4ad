// The suffix table, local file names and the "file" access method on real files, folders,
// devices and pipes.
#include "HTFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "ErrRecorder.h"
#include "HTBounded.h"
#include "StreamKit.h"

using namespace streamkit;

namespace {

// StreamTest supplies all the setup; the class only gives these cases their own suite name.
class HTFileTest : public StreamTest {};

// A null atom prints as "(null)", since building a std::string from a null pointer is undefined. A
// lookup that sets nothing then fails as a readable mismatch instead of a crash.
std::string Name(HTAtom *atom) { return atom ? HTAtom_name(atom) : "(null)"; }

// The type and encoding of a file name, language not looked at.
std::string Classify2(const char *name) {
    // Starts out null, so an encoding that HTFileFormat leaves unset shows up as "(null)" in the
    // result.
    HTAtom *encoding = nullptr;
    std::string type = Name(HTFileFormat(name, &encoding, nullptr));
    return type + " " + Name(encoding);
}

// The type and encoding of a file name, as "type encoding".
std::string Classify(const char *name) {
    // The language starts as a real atom on purpose: the check for null below then proves that
    // HTFileFormat writes null for a suffix without a language. Had it started null, an untouched
    // variable would pass as well.
    HTAtom *encoding = nullptr, *language = HTAtom_for("unset");
    std::string type = Name(HTFileFormat(name, &encoding, &language));
    EXPECT_EQ(nullptr, language) << name;
    return type + " " + Name(encoding);
}

// A fake FTP client that records the addresses it is asked for.
std::vector<std::string> g_ftp;
// What FakeFtp answers. It outlives a single test, so a test that depends on it sets it first.
int g_ftpResult = HT_LOAD_DONE;
// Records the physical address of the anchor, which is where the file method must have put the
// ftp: form before it hands the request over.
int FakeFtp(HTRequest *request) {
    g_ftp.push_back(HTAnchor_physical(request->anchor));
    return g_ftpResult;
}
// Static storage, so the pointer given to HTRegisterProtocol stays valid after the test that
// registered it.
HTAccessMethod g_fakeFtp = {"ftp", FakeFtp, nullptr};

}  // namespace

// Case is ignored and only the last suffix decides: "paper.ps.Z" is a compressed file, not
// PostScript, and "archive.tar.xyz" is not rescued by its known ".tar". A name without a dot gets
// the plain-text default, one with an unknown suffix the binary default; ".profile" counts as the
// latter, because its leading dot starts a suffix.
TEST_F(HTFileTest, NamesAreClassifiedByTheirLastSuffixes) {
    struct Case {
        const char *name, *want;
    };
    const Case cases[] = {
        {"index.HTML", "text/html 8bit"},
        {"index.htm", "text/html 8bit"},
        {"paper.ps.Z", "application/x-compressed binary"},
        {"paper.ps", "application/postscript 8bit"},
        {"README", "text/plain 7bit"},
        {"data.xyz", "application/octet-stream binary"},
        {"a.b.xyz", "application/octet-stream binary"},
        {"archive.tar.xyz", "application/octet-stream binary"},
        {"archive.tar", "application/x-tar binary"},
        {"read_me.txt", "text/plain 7bit"},
        {"read_me", "text/plain 7bit"},
        {"pic.GIF", "image/gif binary"},
        {"photo.JpEg", "image/jpeg binary"},
        {"clip.MPG", "video/mpeg binary"},
        {"notes.mime", "www/mime 8bit"},
        {".profile", "application/octet-stream binary"},
        {"/pub/docs/guide.html", "text/html 8bit"},
        {"/pub/v1.2/README", "text/plain 7bit"},  // a dot in a folder name says nothing
        {"/pub/", "text/plain 7bit"},
        {"a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q.gif", "image/gif binary"},
        {"", "text/plain 7bit"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, Classify(c.name)) << c.name;

    // A null name still yields a type but leaves the caller's encoding as it was, so a caller that
    // reads the encoding must give it a value first.
    HTAtom *encoding = HTAtom_for("untouched");
    EXPECT_EQ(HTAtom_for("application/octet-stream"), HTFileFormat(nullptr, &encoding, nullptr));
    EXPECT_EQ(HTAtom_for("untouched"), encoding);
    // Both output pointers may be null when only the type is wanted.
    EXPECT_EQ(HTAtom_for("text/html"), HTFileFormat("x.html", nullptr, nullptr));
}

// ".html" also maps to text/html, yet the answer is ".htm". A type without a suffix gives an empty
// string, not null, which EXPECT_STREQ tells apart.
TEST_F(HTFileTest, ATypeGivesItsMostRecentlyRegisteredSuffix) {
    struct Case {
        const char *type, *want;
    };
    const Case cases[] = {
        {"image/gif", ".gif"},   {"image/jpeg", ".jpeg"}, {"text/plain", ".txt"},
        {"video/mpeg", ".mpeg"}, {"text/html", ".htm"},   {"image/x-png", ""},
    };
    for (const Case &c : cases) EXPECT_STREQ(c.want, HTFileSuffix(HTAtom_for(c.type))) << c.type;
}

TEST_F(HTFileTest, SuffixRegistrationsUpdateExactTextsAndTheTwoDefaults) {
    // The same text as an existing record, so that record changes its type. The null encoding
    // reads back as "binary".
    HTSetSuffix(".gif", "image/x-other", nullptr, "en", 0.5f);
    EXPECT_EQ("image/x-other binary", Classify2("a.gif"));
    HTAtom *language = nullptr;
    HTFileFormat("a.gif", nullptr, &language);
    EXPECT_EQ("en", Name(language));
    // The text differs in case from ".gif", which makes it a separate record, while the lookup of
    // "b.GIF" ignores case. Classify also expects a null language, so the "en" of the older record
    // must not show through.
    HTSetSuffix(".Gif", "image/gif", "BINARY", nullptr, 1.0f);  // a new record, found first
    EXPECT_EQ("image/gif binary", Classify("b.GIF"));
    // "*" stands for names without a dot and "*.*" for names whose suffix is unknown, as the two
    // lookups below show.
    HTSetSuffix("*", "text/html", "8bit", nullptr, 1.0f);
    HTSetSuffix("*.*", "text/x-unknown", nullptr, nullptr, 1.0f);
    EXPECT_EQ("text/html 8bit", Classify("README"));
    EXPECT_EQ("text/x-unknown binary", Classify("x.zzz"));
    // Deleting the records does not leave an empty table: the next lookup finds the built-in
    // defaults again, and the changed "*" is gone.
    HTSuffix_deleteAll();
    EXPECT_EQ("text/plain 7bit", Classify("README"));
}

TEST_F(HTFileTest, TheSettingsFileAddsSuffixesAndEncodingsForTheViewerTypes) {
    TempDir dir;
    std::string ini = dir.file("pxvorlan.ini");
    WriteFile(ini,
              "[Viewers]\r\nTYPE0=image/x-png\r\nTYPE1=application/x-foo\r\nTYPE2=text/x-bar\r\n"
              "TYPE3=audio/x-none\r\nTYPE5=text/x-late\r\n"
              "[Suffixes]\r\nimage/x-png=.png, .PNG\r\napplication/x-foo=.foo, never, .bad\r\n"
              "text/x-bar= x.bar! ,.\r\ntext/x-late=.late\r\n"
              "[Encodings]\r\ntext/x-bar=8BIT\r\n");
    // The path must be set before the table is dropped and filled again, or the lookups below
    // would not see the entries of this file.
    HTBoundedCopy(gApp.settingsFile, sizeof gApp.settingsFile, ini.c_str());
    HTSuffix_deleteAll();
    EXPECT_EQ("image/x-png ", Classify("pic.png"));  // no [Encodings] entry: the empty encoding
    EXPECT_EQ("image/x-png ", Classify("PIC.PNG"));
    // ".png, .PNG" is registered from left to right, so the last item of the list is the suffix
    // given back for the type.
    EXPECT_STREQ(".PNG", HTFileSuffix(HTAtom_for("image/x-png")));
    EXPECT_EQ("application/x-foo ", Classify("a.foo"));
    EXPECT_EQ("application/octet-stream binary", Classify("a.bad"));  // after an item without a dot
    // The item " x.bar! " comes down to ".bar": what precedes the dot, the "!" and the blanks are
    // left off. The lone "." after the comma does no harm, and "8BIT" reads back as "8bit".
    EXPECT_EQ("text/x-bar 8bit", Classify("y.bar"));
    EXPECT_EQ("application/octet-stream binary", Classify("z.late"));  // TYPE4 is missing
    // Settings add to the built-in suffixes and do not replace them.
    EXPECT_EQ("text/html 8bit", Classify("still.html"));
}

// No host, localhost in either case and this machine's own name all give the bare path. Another
// host is mapped below /Net/, and dot segments are left as they are.
TEST_F(HTFileTest, LocalNamesAreTheUnescapedPathsOfThisHost) {
    // One byte less than the buffer is offered, so the last zero byte still ends the name if
    // gethostname cuts it without a terminator.
    char host[256] = "";
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    struct Case {
        std::string address, want;
    };
    const Case cases[] = {
        {"file:///tmp/a%20b.html", "/tmp/a b.html"},
        {"file://localhost/tmp/x", "/tmp/x"},
        {"file://LOCALHOST/tmp/x", "/tmp/x"},
        {std::string("file://") + host + "/tmp/x", "/tmp/x"},
        {"file://otherhost/pub/x", "/Net/otherhost/pub/x"},
        {"/tmp/plain", "/tmp/plain"},
        {"pxinit/px-init.htm", "pxinit/px-init.htm"},
        {"file:///tmp/dir/../x..y", "/tmp/dir/../x..y"},
        {"file:///etc/passwd%00.html", "(null)"},  // a NUL would cut the name short
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, Take(HTLocalName(c.address.c_str()))) << c.address;
    EXPECT_EQ(nullptr, HTLocalName(nullptr));
}

TEST_F(HTFileTest, LocalFilesAreLoadedThroughTheStackOfTheirType) {
    TempDir dir;
    // The explicit length keeps the NUL: 8 bytes up to the line end, then \0 and \xff, make 10.
    // Built from the pointer alone, the string would stop after 8.
    const std::string text = "line one\r\nline two\n", gif = std::string("GIF89a\r\n\0\xff", 10);
    WriteFile(dir.file("notes.txt"), text);
    WriteFile(dir.file("pic.gif"), gif);
    WriteFile(dir.file("page.html"), "<p>x</p>");
    struct Case {
        std::string address;
        const char *type;
        std::string body;
        const char *encoding;
    };
    const Case cases[] = {
        {"file://" + dir.file("notes.txt"), "text/plain", text, "7bit"},
        {dir.file("notes.txt"), "text/plain", text, "7bit"},  // a bare path is a file address
        {"file://localhost" + dir.file("pic.gif"), "image/gif", gif, "binary"},
        {"file://" + dir.file("page.html"), "text/html", "<p>x</p>", "8bit"},
    };
    for (const Case &c : cases) {
        Request request(HTRequest_new());
        // Every request can convert all three types, so only the type found for the file decides
        // which conversion runs. The type is stored as the command of the newest entry, at the
        // head of the list, and the recorded name then shows which entry was used.
        for (const char *type : {"text/plain", "text/html", "image/gif"}) {
            HTSetConversion(request->conversions, type, "www/present", RecordingConverter, 1.0f, 0, 0);
            static_cast<HTPresentation *>(request->conversions->next->object)->command = strdup(type);
        }
        // The record is shared between cases; without the reset, a load that converts nothing
        // could pass on the results of the one before.
        LastConversion() = Record();
        EXPECT_EQ(1, HTLoadAbsolute(c.address.c_str(), request.get())) << c.address;
        EXPECT_EQ(std::string(c.type) + ">www/present:" + c.type, LastConversion().name) << c.address;
        EXPECT_EQ(c.body, LastConversion().bytes) << c.address;
        EXPECT_EQ(1, LastConversion().freed);
        EXPECT_EQ(static_cast<int64_t>(c.body.size()), HTContentLength) << c.address;
        EXPECT_EQ(c.encoding, Name(request->content_encoding)) << c.address;
    }
}

TEST_F(HTFileTest, UnreadableLocalFilesFailAndOtherHostsAreTriedByFtp) {
    TempDir dir;
    HTAccessInit();
    // From here ftp: addresses go to FakeFtp, so the cases need no network.
    HTRegisterProtocol(&g_fakeFtp);
    g_ftp.clear();
    g_ftpResult = HT_LOAD_DONE;

    // Only regular files are read: a device or a pipe would pour endless data into the page,
    // or hold the load forever.
    ASSERT_EQ(0, mkfifo(dir.file("pipe").c_str(), 0600));
    // The .html name looks harmless to the suffix table; what must count is the device behind the
    // link.
    ASSERT_EQ(0, symlink("/dev/zero", dir.file("zeros.html").c_str()));
    struct Case {
        std::string address;
        int result;
        const char *ftp;  // the address tried by FTP, or null
    };
    const Case cases[] = {
        {"file://" + dir.file("missing.txt"), -403, nullptr},
        {"file://" + dir.path(), -403, nullptr},  // folders are not listed
        {"file://" + dir.path() + "/", -403, nullptr},
        {"file:///dev/zero", -403, nullptr},
        {"file:///dev/null", -403, nullptr},
        {"file://" + dir.file("pipe"), -403, nullptr},
        {"file://" + dir.file("zeros.html"), -403, nullptr},
        {"file://otherhost/pub/x.txt", HT_LOAD_DONE, "ftp://otherhost/pub/x.txt"},
        {"FILE://otherhost/y", HT_LOAD_DONE, "ftp://otherhost/y"},
        {"file://localhost/no/such/file", HT_LOAD_DONE, "ftp://localhost/no/such/file"},
    };
    for (const Case &c : cases) {
        g_ftp.clear();
        Request request(HTRequest_new());
        request->anchor = HTAnchor_parent(HTAnchor_findAddress(c.address.c_str()));
        // HTLoadFile is called directly, so the physical address it works from is set by hand.
        HTAnchor_setPhysical(request->anchor, c.address.c_str());
        EXPECT_EQ(c.result, HTLoadFile(request.get())) << c.address;
        if (c.ftp) {
            ASSERT_EQ(1u, g_ftp.size()) << c.address;
            EXPECT_EQ(c.ftp, g_ftp[0]);
        } else {
            EXPECT_TRUE(g_ftp.empty()) << c.address;
        }
    }

    // The FTP attempt fails too: the file method's own error.
    g_ftpResult = -1;
    // Declared before the request and so destroyed after it, because the sink in output_stream
    // writes into this record.
    Record out;
    Request request(HTRequest_new());
    request->output_stream = NewRecordingSink(&out);
    request->anchor = HTAnchor_parent(HTAnchor_findAddress("file://otherhost/z"));
    HTAnchor_setPhysical(request->anchor, "file://otherhost/z");
    EXPECT_EQ(-403, HTLoadFile(request.get()));
    EXPECT_EQ(1, out.aborted);
    EXPECT_EQ(-12, HTLoadFile(nullptr));
    request->anchor = nullptr;
    EXPECT_EQ(-12, HTLoadFile(request.get()));
}

TEST_F(HTFileTest, AFileWithoutConversionFailsTheLoad) {
    TempDir dir;
    WriteFile(dir.file("data.xyz"), "data");
    Request request(HTRequest_new());
    // HTLoadAbsolute reports the failure as plain 0; the direct call below shows the -501 behind
    // it.
    EXPECT_EQ(0, HTLoadAbsolute(("file://" + dir.file("data.xyz")).c_str(), request.get()));
    request->anchor = HTAnchor_parent(HTAnchor_findAddress(("file://" + dir.file("data.xyz")).c_str()));
    EXPECT_EQ(-501, HTLoadFile(request.get()));
}

TEST_F(HTFileTest, TheSaveStreamWritesTheDocumentBackToItsFile) {
    TempDir dir;
    Request request(HTRequest_new());
    request->anchor = HTAnchor_parent(HTAnchor_findAddress(("file://" + dir.file("out.html")).c_str()));
    ASSERT_NE(nullptr, HTFile.save_stream);
    HTSink *sink = HTFile.save_stream(request.get());
    ASSERT_NE(nullptr, sink);
    EXPECT_STREQ("FileWriter", sink->isa->name);
    sink->isa->put_string(sink, "<p>saved");
    sink->isa->put_block(sink, "</p>", 4);
    // The file is read only after free has ended the writer, since bytes put earlier may still be
    // in a buffer.
    sink->isa->free(sink);
    EXPECT_EQ("<p>saved</p>", ReadFile(dir.file("out.html")));
}
