// StreamKit.h — what the tests of requests, stream stacks and sinks share: a sink that records
// every call it gets, file numbers on real files and pipes, and a clean library state.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "HTAccess.h"
#include "HTAnchor.h"
#include "HTAtom.h"
#include "HTFile.h"
#include "HTFormat.h"
#include "Prefs.h"

namespace streamkit {

struct FreeDeleter {
    void operator()(void *p) const { free(p); }
};
using Owned = std::unique_ptr<char, FreeDeleter>;

inline std::string Take(char *s) {
    std::string result = s ? s : "(null)";
    free(s);
    return result;
}

// The calls a recording sink received, kept after the sink itself has ended.
struct Record {
    std::string bytes;           // everything put, in order
    std::vector<char> kinds;     // 'c' character, 's' string, 'b' block: one entry per call
    std::vector<int> blockSizes;
    int freed = 0;
    int aborted = 0;
    int abortError = 0;
    std::string name;
};

struct RecordingSink : HTSink {
    Record *record;
};

inline void Rec_put_character(HTSink *me, char c) {
    Record *r = static_cast<RecordingSink *>(me)->record;
    r->bytes += c;
    r->kinds.push_back('c');
}
inline void Rec_put_string(HTSink *me, const char *s) {
    Record *r = static_cast<RecordingSink *>(me)->record;
    r->bytes += s;
    r->kinds.push_back('s');
}
inline void Rec_put_block(HTSink *me, const char *b, int len) {
    Record *r = static_cast<RecordingSink *>(me)->record;
    r->bytes.append(b, static_cast<size_t>(len));
    r->kinds.push_back('b');
    r->blockSizes.push_back(len);
}
inline void Rec_free(HTSink *me) {
    ++static_cast<RecordingSink *>(me)->record->freed;
    delete static_cast<RecordingSink *>(me);
}
inline void Rec_abort(HTSink *me, int error) {
    Record *r = static_cast<RecordingSink *>(me)->record;
    ++r->aborted;
    r->abortError = error;
    delete static_cast<RecordingSink *>(me);
}
inline const HTSinkClass kRecordingClass = {"Recording", Rec_free, Rec_abort, Rec_put_character,
                                            Rec_put_string, Rec_put_block};

// A new recording sink writing into record; it deletes itself when ended.
inline HTSink *NewRecordingSink(Record *record) {
    RecordingSink *s = new RecordingSink;
    s->isa = &kRecordingClass;
    s->record = record;
    return s;
}

// Converters that make recording sinks. The record they fill is chosen by the test.
inline Record *&ConverterRecord() {
    static Record *record = nullptr;
    return record;
}
inline Record &LastConversion() {
    static Record record;
    return record;
}
inline HTSink *RecordingConverter(HTRequest *, const char *param, HTFormat input, HTFormat output, HTSink *) {
    Record *r = ConverterRecord() ? ConverterRecord() : &LastConversion();
    r->name = std::string(HTAtom_name(input)) + ">" + HTAtom_name(output) + (param ? std::string(":") + param : "");
    return NewRecordingSink(r);
}
inline HTSink *NullConverter(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) { return nullptr; }

// Moves fd to a free descriptor below 10, as file numbers of local files must be.
inline int LowFileNumber(int fd) {
    for (int low = 3; low < 10; ++low) {
        if (fcntl(low, F_GETFD) == -1 && errno == EBADF) {
            if (dup2(fd, low) < 0) break;
            close(fd);
            return low;
        }
    }
    ADD_FAILURE() << "no free descriptor below 10";
    return -1;
}

// A file number reading the given bytes from a real file.
class FileNumber {
  public:
    explicit FileNumber(const std::string &bytes) {
        char path[] = "/tmp/vorlan-stream-XXXXXX";
        int fd = mkstemp(path);
        unlink(path);
        EXPECT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
        lseek(fd, 0, SEEK_SET);
        fd_ = LowFileNumber(fd);
    }
    ~FileNumber() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

// A file number reading from a pipe that a thread fills with the given bytes in pieces of
// the given size, then closes.
class PipeNumber {
  public:
    PipeNumber(const std::string &bytes, size_t piece) : bytes_(bytes) {
        signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test program
        int fds[2];
        EXPECT_EQ(0, pipe(fds));
        read_ = LowFileNumber(fds[0]);
        int w = fds[1];
        writer_ = std::thread([this, w, piece] {
            for (size_t at = 0; at < bytes_.size(); at += piece) {
                size_t n = std::min(piece, bytes_.size() - at);
                if (write(w, bytes_.data() + at, n) != static_cast<ssize_t>(n)) break;
            }
            close(w);
        });
    }
    ~PipeNumber() {
        if (read_ >= 0) close(read_);  // a writer still blocked then fails and ends
        writer_.join();
    }
    int get() const { return read_; }

  private:
    std::string bytes_;
    int read_ = -1;
    std::thread writer_;
};

// A temporary directory removed with everything in it.
class TempDir {
  public:
    TempDir() {
        char path[] = "/tmp/vorlan-test-XXXXXX";
        path_ = mkdtemp(path) ? path : "";
    }
    ~TempDir() {
        if (!path_.empty()) {
            std::string command = "rm -rf '" + path_ + "'";
            if (system(command.c_str()) != 0) {
            }
        }
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void WriteFile(const std::string &path, const std::string &bytes) {
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, fp) << path;
    fwrite(bytes.data(), 1, bytes.size(), fp);
    fclose(fp);
}

// The names in a folder but "." and "..", sorted.
inline std::vector<std::string> Listing(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string ReadFile(const std::string &path) {
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp) return "(missing)";
    std::string bytes;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fp)) > 0) bytes.append(buf, n);
    fclose(fp);
    return bytes;
}

// Library state every test of this area starts and ends with.
class StreamTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        HTInterrupted = 0;
        HTContentLength = 0;
        HTRedirectionBuffer[0] = '\0';
        HTUsingProxy = 0;
        TestFrontEnd_change([](FrontEnd &t) { t.questions = HTUserInterface_defaults(); });
        HTLoadContext_set(nullptr);
        HTSetSocketReader(nullptr);
        HTAccess_deleteAll();
        HTSuffix_deleteAll();
        HTAnchor_deleteAll();
        Prefs_SetDefaults();
        gApp.settingsFile[0] = '\0';
        unsetenv("no_proxy");
        ConverterRecord() = nullptr;
        LastConversion() = Record();
    }
};

// A request deleted at the end of the scope.
struct RequestDeleter {
    void operator()(HTRequest *r) const { HTRequest_delete(r); }
};
using Request = std::unique_ptr<HTRequest, RequestDeleter>;

// A request whose output is a recording sink writing into record, whatever the format.
inline Request RecordedRequest(Record *record) {
    Request r(HTRequest_new());
    r->output_format = WWW_ANY();
    r->output_stream = NewRecordingSink(record);
    return r;
}

// Runs a protocol's load routine itself on address, as the dispatcher would without a proxy:
// the request's anchor is the address's, which is also its physical address; GET unless the
// request has a method.
inline int LoadDirectly(int (*load)(HTRequest *), HTRequest *r, const std::string &address) {
    r->anchor = HTAnchor_parent(HTAnchor_findAddress(address.c_str()));
    HTAnchor_setPhysical(r->anchor, address.c_str());
    if (!r->method) r->method = METHOD_GET;
    return load(r);
}

}  // namespace streamkit
