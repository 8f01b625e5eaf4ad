// pxdump: the real program on real files. The text of a page, the ways of naming a local file,
// the page source, saving with -o, content without a text form, failed loads, wrong command
// lines, a settings file, the page corpus of tests/pages, and the hotlist and history lists.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#ifdef VORLAN_PXDUMP

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string &path) {
    std::string bytes;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        fclose(f);
    }
    return bytes;
}

class PxdumpTest : public ::testing::Test {
  protected:
    struct Run {
        int status = -1;    // exit status, or -1 when the program did not end by itself
        bool hung = false;  // killed by its time limit
        std::string out, err;
    };

    void SetUp() override {
        char pattern[] = "/tmp/pxdump-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string &name, const std::string &data) {
        std::string path = dir_ + "/" + name;
        FILE *f = fopen(path.c_str(), "wb");
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        return path;
    }

    // Runs pxdump with args in the test's folder, standard input empty, with a time limit;
    // extra environment entries as "NAME=value".
    Run run(const std::vector<std::string> &args, unsigned seconds = 30, const std::vector<std::string> &env = {}) {
        std::string outPath = dir_ + "/.out", errPath = dir_ + "/.err";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            int in = open("/dev/null", O_RDONLY);
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            for (const std::string &e : env) putenv(const_cast<char *>(e.c_str()));
            std::vector<char *> argv{const_cast<char *>(VORLAN_PXDUMP)};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            alarm(seconds);  // survives exec: a hang ends in SIGALRM
            execv(VORLAN_PXDUMP, argv.data());
            _exit(127);
        }
        Run r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.hung = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
        r.out = ReadAll(outPath);
        r.err = ReadAll(errPath);
        return r;
    }

    std::string dir_;
};

const char kPage[] =
    "<HTML><HEAD><TITLE>Crafted</TITLE></HEAD><BODY>\n"
    "<H1>A heading</H1>\n"
    "<P>Fish &amp; chips, a paragraph long enough to be wrapped by the export at seventy-two "
    "columns, with a <A HREF=\"other.html\">link</A> and <B>bold</B> words.\n"
    "<UL><LI>first item<LI>second item</UL>\n"
    "<PRE>\ncol1\tcol2\n  indented\n</PRE>\n"
    "<HR>\n"
    "<DL><DT>term<DD>definition</DL>\n"
    "</BODY></HTML>\n";

// What the browser's Copy gives for kPage, with LF line ends, in UTF-8 (the bullet is U+2022).
const char kPageText[] =
    "A heading\n\n\n"
    "Fish & chips, a paragraph long enough to be wrapped by the export at \n"
    "seventy-two columns, with a link and bold words. \n"
    "\xe2\x80\xa2\tfirst item\n"
    "\xe2\x80\xa2\tsecond item\n\n"
    "col1\tcol2\n  indented\n\n\n"
    "------------------------------------------------------------------------\n"
    "term\ndefinition ";

std::string WithCrLf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string FailedMessage(const std::string &address, const std::string &reason = "") {
    return "The attempt to load '" + address + "' failed.\n" + (reason.empty() ? "" : reason + "\n");
}

}  // namespace

TEST_F(PxdumpTest, PrintsThePlainTextOfAPageWithTheLineEndsAsked) {
    std::string page = write("page.html", kPage);
    Run r = run({page});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(kPageText, r.out);
    EXPECT_EQ("", r.err);  // no progress bar: standard error is no terminal

    r = run({"-crlf", page});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(WithCrLf(kPageText), r.out);

    // Plain text is shown as it is.
    r = run({write("notes.txt", "line one\n\tline two\n")});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("line one\n\tline two\n", r.out);
}

TEST_F(PxdumpTest, LocalFilesAreNamedInEveryWayTheLibraryReads) {
    std::string page = write("page.html", kPage);
    fs::create_directory(dir_ + "/sub");
    const std::vector<std::string> names = {
        page,                             // an absolute path
        "page.html",                      // a bare path, relative to the current folder
        "file:page.html",                 // a file address without a folder
        "file://" + page,                 // a file address
        "file://localhost" + page,        // ... of this host by name
        "FILE://" + page,                 // a scheme in capitals
        "sub/../page.html",               // a path through a folder
    };
    for (const std::string &name : names) {
        Run r = run({name});
        EXPECT_EQ(0, r.status) << name << ": " << r.err;
        EXPECT_EQ(kPageText, r.out) << name;
    }
    // Unreadable: missing files, a folder (folders are not listed); no FTP try without a host.
    const std::vector<std::string> unreadable = {
        "file:///nonexistent-folder/page.html",
        "missing.html",
        "file:missing.html",
        dir_ + "/sub",
    };
    for (const std::string &name : unreadable) {
        Run r = run({name});
        EXPECT_EQ(1, r.status) << name;
        EXPECT_EQ("", r.out) << name;
        EXPECT_EQ(FailedMessage(name, "can't access requested file"), r.err) << name;
    }
}

TEST_F(PxdumpTest, SourcePrintsTheBytesOfThePage) {
    const std::string pages[] = {
        kPage,
        "<p>with CR LF\r\nline ends\r\n",
        std::string("<p>a lone CR\r in it, a NUL \0 and \xff\n", 36),
    };
    for (const std::string &bytes : pages) {
        std::string page = write("source.html", bytes);
        Run r = run({"-source", page});
        EXPECT_EQ(0, r.status) << bytes;
        EXPECT_TRUE(bytes == r.out) << bytes << "\ngave\n" << r.out;
        // As View Source holds it: every LF with a CR before it.
        r = run({"-source", "-crlf", page});
        EXPECT_TRUE(WithCrLf(bytes) == r.out) << bytes;
    }
    // Plain text has no page source.
    Run r = run({"-source", write("notes.txt", "words\n")});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("pxdump: no source is available for this document\n", r.err);
}

TEST_F(PxdumpTest, OutputSavesAnyContentAsItArrives) {
    std::string binary = std::string("GIF89a\0\r\n\x1a", 10);
    for (unsigned i = 0; i < 300000; ++i) binary += char((i * 7919u) >> 3);
    struct Case {
        std::string name, bytes;
    } cases[] = {
        {"picture.gif", binary},
        {"data.bin", binary.substr(6)},
        {"page.html", kPage},
        {"notes.txt", "plain\r\ntext\n"},
    };
    for (const Case &c : cases) {
        std::string source = write(c.name, c.bytes);
        std::string saved = dir_ + "/saved-" + c.name;
        Run r = run({"-o", saved, source});
        EXPECT_EQ(0, r.status) << c.name << ": " << r.err;
        EXPECT_EQ("", r.out) << c.name;
        EXPECT_TRUE(ReadAll(saved) == c.bytes) << c.name;
    }
    // A file that cannot be written is said so, and the load fails.
    std::string source = dir_ + "/picture.gif";
    Run r = run({"-o", dir_ + "/no-such-folder/x.gif", source});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("Can't open local file to write into.\n" + FailedMessage(source), r.err);
}

TEST_F(PxdumpTest, ContentWithoutATextFormIsNamedByItsType) {
    struct Case {
        std::string name, type;
    } cases[] = {
        {"picture.gif", "image/gif"},
        {"data.bin", "application/octet-stream"},
        {"archive.zip", "application/zip"},
    };
    for (const Case &c : cases) {
        write(c.name, std::string("GIF89a\0\0binary", 14));
        Run r = run({c.name});
        EXPECT_EQ(1, r.status) << c.name;
        EXPECT_EQ("", r.out) << c.name;
        EXPECT_EQ("pxdump: '" + c.name + "' is " + c.type + ", which has no text form; use -o FILE to save it\n", r.err);
    }
}

TEST_F(PxdumpTest, AWrongCommandLineIsRefusedWithTheUsage) {
    write("page.html", kPage);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "pxdump: no address given\n"},
        {{"-x", "page.html"}, "pxdump: unknown option -x\n"},
        {{"page.html", "other.html"}, "pxdump: one address only\n"},
        {{"page.html", "-o"}, "pxdump: -o needs a file name\n"},
        {{"-o", "out", "-source", "page.html"}, "pxdump: -o and -source cannot be combined\n"},
        {{"-o", std::string(300, 'f'), "page.html"}, "pxdump: the file name of -o must have 1 to 259 characters\n"},
    };
    for (const Case &c : cases) {
        Run r = run(c.args);
        EXPECT_EQ(2, r.status) << c.message;
        EXPECT_EQ("", r.out) << c.message;
        EXPECT_EQ(0u, r.err.find(c.message)) << r.err;
        EXPECT_NE(std::string::npos, r.err.find("usage: pxdump")) << c.message;
    }
    Run r = run({"-ini", "missing.ini", "page.html"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ("pxdump: cannot read the settings file missing.ini\n", r.err);
}

TEST_F(PxdumpTest, TheSettingsFileAppliesAsInTheBrowser) {
    // A viewer for a type of our own, on temporary files: the data goes to the viewer, here a
    // copy into a file the test reads.
    std::string copy = dir_ + "/viewed";
    write("pxtest.ini",
          "[Viewers]\r\nUse_Temporary_Files=yes\r\nTYPE0=application/x-pxtest\r\n"
          "application/x-pxtest=/bin/cp %s " + copy + "\r\n"
          "[Suffixes]\r\napplication/x-pxtest=.pxt\r\n");
    write("thing.pxt", "viewer data\n");
    Run r = run({"-ini", "pxtest.ini", "thing.pxt"}, 30, {"TMPDIR=" + dir_});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("pxdump: 'thing.pxt' went to the viewer set for its type; there is no text to print\n", r.err);
    for (int i = 0; i < 100 && ReadAll(copy).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ("viewer data\n", ReadAll(copy));

    // Without the settings file the same file has no text form.
    r = run({"thing.pxt"});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("which has no text form")) << r.err;
}

TEST_F(PxdumpTest, HotlistAndHistoryPrintTheListsTheBrowserKeeps) {
    // The files the settings name, in the settings file's folder; a title in the code page
    // comes out in UTF-8, a TAB in nothing.
    write("pxtest.ini", "[Main]\r\nHotList_File=mylinks.htm\r\n");
    write("mylinks.htm", "<h1>Mine</h1><a href=\"http://a.example/\">Caf\xe9 &amp; more</a>\n"
                         "<a href=\"sub/b.htm\">B</a>\n");
    write("globhist.htm", "<a href=\"http://old.example/\" name=\"86400\">Old</a><p>\n"
                          "<a href=\"http://none.example/\">No time</a><p>\n"
                          "<a href=\"http://new.example/\" name=\"1765800000\">New</a><p>\n");
    Run r = run({"-ini", "pxtest.ini", "-hotlist"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("Caf\xc3\xa9 & more\thttp://a.example/\nB\tfile://" + dir_ + "/sub/b.htm\n", r.out);
    r = run({"-crlf", "-ini", "pxtest.ini", "-history"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("New\thttp://new.example/\t2025-12-15T12:00:00Z\r\n"
              "Old\thttp://old.example/\t1970-01-02T00:00:00Z\r\n"
              "No time\thttp://none.example/\t-\r\n",
              r.out);
    // A file named on the command line; a missing one is an error.
    r = run({"-hotlist", "globhist.htm"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("Old\thttp://old.example/\nNo time\thttp://none.example/\nNew\thttp://new.example/\n", r.out);
    r = run({"-hotlist"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("pxdump: there is no hotlist at ./hotlist.htm\n", r.err);
    r = run({"-history", "-o", "x", "globhist.htm"});
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(0u, r.err.find("pxdump: -history cannot be combined with -o, -source or -find\n")) << r.err;
}

TEST_F(PxdumpTest, WithoutTheNetworkAnHttpAddressFails) {
    Run r = run({"-local", "http://127.0.0.1:9/page.html"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(FailedMessage("http://127.0.0.1:9/page.html"), r.err);
}

TEST_F(PxdumpTest, ProgressIsABarOnATerminalAndGoneAtTheEnd) {
    std::string page;
    while (page.size() < (6u << 20)) page += "<P>A paragraph of words that takes a while to load and to lay out.\n";
    write("large.html", page);
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {  // standard error stays the terminal; the text goes to a file
        if (chdir(dir_.c_str()) != 0) _exit(126);
        int out = open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        alarm(60);
        execl(VORLAN_PXDUMP, VORLAN_PXDUMP, "large.html", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string shown;
    for (;;) {
        pollfd p{terminal, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) break;
        char buf[4096];
        ssize_t n = read(terminal, buf, sizeof buf);
        if (n <= 0) break;  // the program ended: the terminal reports EIO
        shown.append(buf, size_t(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(terminal);
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    EXPECT_EQ(0, WEXITSTATUS(status)) << shown;
    EXPECT_NE(std::string::npos, shown.find("\rAccessing URL: large.html")) << shown;
    EXPECT_NE(std::string::npos, shown.find("%")) << shown;
    // The line is wiped at the end: a return, blanks over the whole line, a return.
    std::string wiped = "\r" + std::string(79, ' ') + "\r";
    ASSERT_GE(shown.size(), wiped.size());
    EXPECT_EQ(wiped, shown.substr(shown.size() - wiped.size())) << shown;
    EXPECT_GT(ReadAll(dir_ + "/.out").size(), 1000u);
}

TEST_F(PxdumpTest, FindPrintsTheLineOfEveryMatch) {
    // Two lines of flowing text (wrapped at 72), a bold word, a break, a preformatted block,
    // and a word in Latin-1 given as UTF-8 on the command line.
    std::string words;
    for (int i = 0; i < 14; ++i) words += "word ";
    std::string page = write("find.html",
                             "<title>Find</title><p>The <b>fox</b>es run. " + words +
                                 "Fox<br>the end of FOX<pre>a\tfox\n  foxfox</pre><p>caf\xe9 ");
    struct Case { std::vector<std::string> args; int status; std::string out; };
    const std::string first = "The foxes run. word word word word word word word word word word word ";
    const Case cases[] = {
        {{"-find", "fox", page},
         0,
         "2:5:" + first + "\n"
         "3:16:word word word Fox\n"
         "4:12:the end of FOX\n"
         "5:3:a\tfox\n"
         "6:3:  foxfox\n"
         "6:6:  foxfox\n"},
        {{"-find", "Fox", "-case", page}, 0, "3:16:word word word Fox\n"},
        {{"-find", "foxes run", page}, 0, "2:5:" + first + "\n"},  // across the end of the bold run
        {{"-crlf", "-find", "caf\xc3\xa9", page}, 0, "8:1:caf\xc3\xa9 \r\n"},
        {{"-find", "Foxthe", page}, 1, ""},  // never across a line break
    };
    for (const Case &c : cases) {
        Run r = run(c.args);
        EXPECT_EQ(c.status, r.status) << c.args[1] << ": " << r.err;
        EXPECT_EQ(c.out, r.out) << c.args[1];
    }
    Run r = run({"-find", "zebra", page});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("The text 'zebra' was not found.\n", r.err);

    const std::vector<std::string> wrong[] = {
        {"-find", "", page}, {"-source", "-find", "x", page}, {"-case", page}, {"-find", std::string(600, 'x'), page}};
    for (const auto &args : wrong) EXPECT_EQ(2, run(args).status) << args[0];
}

// The page corpus (tests/pages): every NAME.html prints exactly NAME.txt. The pages are
// written for the corpus, each showing one kind of markup that today's pages use, so a mended
// fault adds a page and its expected text and nothing else.
TEST_F(PxdumpTest, CorpusPagesPrintTheirExpectedText) {
    const fs::path corpus = fs::path(VORLAN_SOURCE_DIR) / "tests" / "pages";
    std::vector<fs::path> pages;
    for (const auto &entry : fs::directory_iterator(corpus))
        if (entry.path().extension() == ".html") pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    ASSERT_FALSE(pages.empty()) << corpus;

    for (const fs::path &page : pages) {
        fs::path expected = page;
        expected.replace_extension(".txt");
        ASSERT_TRUE(fs::exists(expected)) << page << " has no expected text beside it";
        Run r = run({page.string()});
        ASSERT_FALSE(r.hung) << page;
        EXPECT_EQ(0, r.status) << page << ": " << r.err;
        EXPECT_EQ("", r.err) << page;
        std::string want = ReadAll(expected.string());
        if (r.out == want) continue;
        // Name the first line that differs; the whole texts follow for the rest.
        size_t at = 0, line = 1;
        while (at < want.size() && at < r.out.size() && want[at] == r.out[at]) line += want[at++] == '\n';
        ADD_FAILURE() << page.filename() << " differs from line " << line << "\n--- expected\n" << want
                      << "\n--- printed\n" << r.out;
    }
}

#endif  // VORLAN_PXDUMP
