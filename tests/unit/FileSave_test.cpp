// Whole files written under a chosen name (View Source's and Save As's files, the system
// information's save file), and the page source as those write it: bytes as given, a file that
// was there replaced only by a complete one, nothing cut off left behind when a write fails.
#include "FileSave.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <string>

#include "ByteBuffer.h"
#include "PageSource.h"
#include "StreamKit.h"

using namespace streamkit;

namespace {

// Files larger than limit bytes cannot be written while it is in force (the write fails with
// EFBIG instead of raising a signal).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, handler_);
    }

  private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
};

std::string SourceText(const std::string &parsed) {
    ByteBuffer *b = ByteBuffer_new();
    ByteBuffer_write(b, parsed.data(), int32_t(parsed.size()));
    size_t n = 0;
    char *text = PageSource_text(b, &n);
    std::string out = text ? std::string(text, n) : "(none)";
    if (text) {
        EXPECT_EQ('\0', text[n]);
    }
    free(text);
    ByteBuffer_free(b);
    return out;
}

}  // namespace

TEST(FileSave, WritesTheBytesAsGivenAndReplacesAnOlderFile) {
    TempDir dir;
    const std::string path = dir.file("page.htm");
    const char raw[] = "line\r\nnext\r\n\0\xff end";
    const std::string bytes(raw, sizeof raw - 1);
    ASSERT_EQ(0, PL_SaveFile(path.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, ReadFile(path)) << "no line end changed";
    ASSERT_EQ(0, PL_SaveFile(path.c_str(), "new", 3));
    EXPECT_EQ("new", ReadFile(path));
    ASSERT_EQ(0, PL_SaveFile(path.c_str(), "", 0));
    EXPECT_EQ("", ReadFile(path)) << "an empty text makes an empty file";
    EXPECT_EQ(std::vector<std::string>{"page.htm"}, Listing(dir.path())) << "nothing left beside it";

    // A stale copy beside the name is passed over, not written through.
    WriteFile(path + ".part", "someone else's");
    ASSERT_EQ(0, PL_SaveFile(path.c_str(), "again", 5));
    EXPECT_EQ("again", ReadFile(path));
    EXPECT_EQ("someone else's", ReadFile(path + ".part"));
}

TEST(FileSave, AFailedWriteLeavesNothingCutOffUnderTheName) {
    TempDir dir;
    const std::string path = dir.file("saved.txt");
    WriteFile(path, "the older file");
    const std::string large(200000, 'x');
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(-1, PL_SaveFile(path.c_str(), large.data(), large.size()));
    }
    EXPECT_EQ("the older file", ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"saved.txt"}, Listing(dir.path()));

    const std::string fresh = dir.file("fresh.txt");
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(-1, PL_SaveFile(fresh.c_str(), large.data(), large.size()));
    }
    EXPECT_EQ(std::vector<std::string>{"saved.txt"}, Listing(dir.path())) << "no new file at all";

    // Neither a missing folder, a folder as the name, nor a full device takes the text.
    EXPECT_EQ(-1, PL_SaveFile(dir.file("missing/x.txt").c_str(), "a", 1));
    EXPECT_EQ(-1, PL_SaveFile(dir.path().c_str(), "a", 1));
    EXPECT_EQ(-1, PL_SaveFile("/dev/full", "a", 1));
    EXPECT_EQ(0, PL_SaveFile("/dev/null", "a", 1)) << "a device is written straight";
}

TEST(PageSource, EveryLineEndIsCrLfOnce) {
    struct Case { const char *what; std::string parsed, want; };
    const Case cases[] = {
        // The parser puts a CR before every LF it copies.
        {"a page with LF line ends", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"a page with CR LF line ends", "a\r\r\nb\r\r\n", "a\r\nb\r\n"},
        {"a lone CR stays", "a\rb\r\r\r\n", "a\rb\r\r\n"},
        {"no line end", "abc", "abc"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.want, SourceText(c.parsed)) << c.what;
    EXPECT_EQ(nullptr, PageSource_text(nullptr, nullptr));
    ByteBuffer *empty = ByteBuffer_new();
    EXPECT_EQ(nullptr, PageSource_text(empty, nullptr)) << "no source to show";
    ByteBuffer_free(empty);
}
