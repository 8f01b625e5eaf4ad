// The stream stack: which conversion a request gets, which pump moves the data, the copy loops
// over real files and pipes, interruption, the CR LF filter and the buffered line readers.
#include "HTFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "ErrRecorder.h"
#include "FailingAlloc.h"
#include "HTFWriter.h"
#include "StreamKit.h"

using namespace streamkit;
using namespace std::string_literals;

namespace {

// A socket reader that hands out scripted pieces, so buffer fills end exactly where a test
// wants them to; -1 stands for a read error.
std::deque<std::string> g_pieces;
// The number ScriptedReader gets at each call, in call order and including the calls that end or
// fail, so tests can check both the translation of file numbers and how many reads were made.
std::vector<int> g_sockets;
// A read serves bytes from the front piece alone, so it can't run across a piece boundary. What
// doesn't fit in size stays in front for the next call. An empty queue returns 0, the end of the
// data. "<error>" is not removed, so further reads keep failing until the test replaces the queue.
int ScriptedReader(int socket, char *buffer, int size) {
    g_sockets.push_back(socket);
    if (g_pieces.empty()) return 0;
    std::string &piece = g_pieces.front();
    if (piece == "<error>") return -1;
    int n = std::min(size, static_cast<int>(piece.size()));
    memcpy(buffer, piece.data(), static_cast<size_t>(n));
    piece.erase(0, static_cast<size_t>(n));
    if (piece.empty()) g_pieces.pop_front();
    return n;
}

// The script and the socket log are globals, because the reader is a plain function without a
// context argument. Clearing them before each test keeps leftovers, such as an "<error>" piece
// that is never popped, out of the next one.
class HTFormatTest : public StreamTest {
  protected:
    void SetUp() override {
        StreamTest::SetUp();
        g_pieces.clear();
        g_sockets.clear();
    }
    // A reader over scripted socket pieces (file number 10 + 3).
    HTInputSocket *Scripted(std::vector<std::string> pieces) {
        // The queue is filled before the reader is made, so the data is in place whenever the
        // first fill happens. Earlier pieces are replaced, not appended to.
        g_pieces.assign(pieces.begin(), pieces.end());
        HTSetSocketReader(ScriptedReader);
        return HTInputSocket_new(13);
    }
};

// Registers a conversion whose converter reports tag as its parameter.
void Add(HTList *list, const char *in, const char *out, float quality, const char *tag) {
    HTSetConversion(list, in, out, RecordingConverter, quality, 0, 0);
    // A new conversion goes to the front of the list, and list->next is that front entry, since
    // list itself is only the head. The tag must therefore be set right after the registration, or
    // it would land on another entry.
    static_cast<HTPresentation *>(list->next->object)->command = strdup(tag);
}

// A sink that raises the interrupted flag once it has taken a number of bytes.
struct Interrupter : HTSink {
    // The record is borrowed, not owned: it has to outlive the sink, because tests read it after
    // the sink has deleted itself. The threshold is compared with all bytes in the record, so the
    // record must be empty at the start for the count to fit.
    Record *record;
    size_t after;
};
void Int_put_character(HTSink *me, char c) {
    Interrupter *s = static_cast<Interrupter *>(me);
    s->record->bytes += c;
    // The test is >= and not ==, because a block can carry the total past the threshold in one
    // step.
    if (s->record->bytes.size() >= s->after) HTInterrupted = 1;
}
void Int_put_block(HTSink *me, const char *b, int len) {
    Interrupter *s = static_cast<Interrupter *>(me);
    // The whole block is taken before the flag is looked at. With after = 10 and a first block of
    // 4096 bytes, the record holds 4096 bytes when HTInterrupted goes up.
    s->record->bytes.append(b, static_cast<size_t>(len));
    if (s->record->bytes.size() >= s->after) HTInterrupted = 1;
}
void Int_put_string(HTSink *me, const char *str) { Int_put_block(me, str, static_cast<int>(strlen(str))); }
// Free and abort both delete the sink, so a stack must be ended by exactly one of them. The
// counters live in the record and stay readable afterwards.
void Int_free(HTSink *me) {
    ++static_cast<Interrupter *>(me)->record->freed;
    delete static_cast<Interrupter *>(me);
}
// Keeps the error code as well as the count, so a test can tell with which value the stack was
// aborted. The code is stored before the delete, while the sink is still valid.
void Int_abort(HTSink *me, int e) {
    ++static_cast<Interrupter *>(me)->record->aborted;
    static_cast<Interrupter *>(me)->record->abortError = e;
    delete static_cast<Interrupter *>(me);
}
// The initializers are positional: name, free, abort, then the character, string and block
// writers. Free and abort take different arguments, but the string and block entries also have to
// stay in this order to match the sink's method table.
const HTSinkClass kInterrupterClass = {"Interrupter", Int_free, Int_abort, Int_put_character, Int_put_string,
                                       Int_put_block};
// A converter has a fixed signature with no room for a threshold, so it is passed through this
// global. It is copied when the stack is built, so it must be set before HTParseSocket runs.
size_t g_interruptAfter = 0;
// Ignores the formats and the target sink, and writes to the same record as the recording
// converter. Whoever receives the sink has to end it through its free or abort method.
HTSink *InterruptingConverter(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) {
    Interrupter *s = new Interrupter;
    s->isa = &kInterrupterClass;
    s->record = &LastConversion();
    s->after = g_interruptAfter;
    return s;
}

// With i * 7 alone the data would repeat after 256 bytes, so all blocks of 4096 would look alike
// and a swapped or repeated block would go unseen. The i / 300 term shifts the pattern: byte 0 is
// 0, byte 4096 is (28672 + 13) & 0xFF = 13. From 256 bytes on, all byte values occur, including
// CR, LF and zero.
std::string Bytes(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 300) & 0xFF);
    return s;
}

// Removes lone CRs too, not just those before an LF, which is what the character copy is expected
// to do. The argument is a copy, so the caller's string stays as it was.
std::string WithoutCR(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    return s;
}

}  // namespace

// The comparison is between atoms, not texts: looking up the same name has to give the same atom,
// since the code matches formats by comparing atoms.
TEST_F(HTFormatTest, ThePseudoTypesAreTheirAtoms) {
    EXPECT_EQ(HTAtom_for("www/present"), WWW_PRESENT());
    EXPECT_EQ(HTAtom_for("www/unknown"), WWW_UNKNOWN());
    EXPECT_EQ(HTAtom_for("www/inline_image"), WWW_INLINE_IMAGE());
    EXPECT_EQ(HTAtom_for("www/mime"), WWW_MIME());
    EXPECT_EQ(HTAtom_for("www/hotlist"), WWW_HOTLIST());
    EXPECT_EQ(HTAtom_for("www/global_history"), WWW_GLOBAL_HISTORY());
    EXPECT_EQ(HTAtom_for("*/*"), WWW_ANY());
}

TEST_F(HTFormatTest, PresentationsAndConversionsGoToTheFrontWithTheirValues) {
    Request request(HTRequest_new());
    ASSERT_NE(nullptr, request);
    EXPECT_EQ(WWW_PRESENT(), request->output_format);
    EXPECT_TRUE(HTList_isEmpty(request->conversions));

    // Quality, secs and secs_per_byte get three different values, so that a mix-up of the
    // arguments would show in the checks below.
    HTSetConversion(request->conversions, "text/plain", "text/html", RecordingConverter, 0.5f, 1.5f, 0.25f);
    HTSetPresentation(request->conversions, "image/jpeg", "viewer %s", 1.0f, 3.0f, 0.0f);
    auto *viewer = static_cast<HTPresentation *>(HTList_objectAt(request->conversions, 0));
    auto *conversion = static_cast<HTPresentation *>(HTList_objectAt(request->conversions, 1));
    EXPECT_EQ(HTAtom_for("image/jpeg"), viewer->rep);
    EXPECT_EQ(WWW_PRESENT(), viewer->rep_out);
    // HTSetPresentation takes neither a converter nor an output format; it fills in SaveAndExecute
    // and www/present itself. The command belongs to such entries, while a plain conversion leaves
    // it null.
    EXPECT_EQ(SaveAndExecute, viewer->converter);
    EXPECT_STREQ("viewer %s", viewer->command);
    EXPECT_FLOAT_EQ(3.0f, viewer->secs);
    EXPECT_EQ(HTAtom_for("text/plain"), conversion->rep);
    EXPECT_EQ(HTAtom_for("text/html"), conversion->rep_out);
    EXPECT_EQ(nullptr, conversion->command);
    EXPECT_FLOAT_EQ(0.5f, conversion->quality);
    EXPECT_FLOAT_EQ(1.5f, conversion->secs);
    EXPECT_FLOAT_EQ(0.25f, conversion->secs_per_byte);
}

// Quality decides among the entries that match, and at equal quality the latest registration wins,
// because new entries go to the front. The first two cases swap the order to show that it doesn't
// matter when qualities differ. An entry that doesn't match is no rival however good it is:
// image/jpeg goes to "save" at 0.3 although the gif entry has 1.0.
TEST_F(HTFormatTest, TheStackIsTheBestMatchingConversionFirstRegisteredLast) {
    struct Conv {
        const char *in, *out;
        float quality;
        const char *tag;
    };
    struct Case {
        std::vector<Conv> conversions;  // in registration order
        const char *input, *output;
        const char *want;  // tag of the converter used, "" for none
    };
    const Case cases[] = {
        {{{"text/html", "www/present", 1.0f, "high"}, {"text/html", "www/present", 0.3f, "low"}},
         "text/html", "www/present", "high"},
        {{{"text/html", "www/present", 0.3f, "low"}, {"text/html", "www/present", 1.0f, "high"}},
         "text/html", "www/present", "high"},
        {{{"text/html", "www/present", 1.0f, "first"}, {"text/html", "www/present", 1.0f, "last"}},
         "text/html", "www/present", "last"},
        {{{"*/*", "www/present", 0.3f, "save"}, {"image/gif", "www/present", 1.0f, "gif"}},
         "image/jpeg", "www/present", "save"},
        {{{"*", "www/present", 0.3f, "star"}}, "whatever", "www/present", "star"},
        {{{"image/*", "www/present", 1.0f, "image"}}, "IMAGE/gif", "www/present", "image"},
        {{{"image/*", "www/present", 1.0f, "image"}}, "text/gif", "www/present", ""},
        {{{"*/html", "www/present", 1.0f, "html"}}, "text/HTML", "www/present", "html"},
        {{{"*/html", "www/present", 1.0f, "html"}}, "text/plain", "www/present", ""},
        {{{"text/*", "www/present", 1.0f, "text"}}, "image/gif", "www/present", ""},
        {{{"www/mime", "*/*", 1.0f, "mime"}}, "www/mime", "www/inline_image", "mime"},
        // Exact names match by atom only: letter case counts there.
        {{{"text/html", "www/present", 1.0f, "exact"}}, "text/HTML", "www/present", ""},
        {{{"text/html", "www/present", 1.0f, "html"}}, "text/plain", "www/present", ""},
        {{}, "text/html", "www/present", ""},
    };
    for (const Case &c : cases) {
        Request request(HTRequest_new());
        for (const Conv &conv : c.conversions) Add(request->conversions, conv.in, conv.out, conv.quality, conv.tag);
        request->output_format = HTAtom_for(c.output);
        LastConversion() = Record();
        HTSink *stack = HTStreamStack(HTAtom_for(c.input), request.get());
        // The recorded name carries the converter's parameter after its first colon, which is the
        // tag given to Add. A null stack counts as no match and isn't looked into.
        std::string got = stack ? LastConversion().name.substr(LastConversion().name.find(':') + 1) : "";
        EXPECT_EQ(c.want, got) << c.input << " to " << c.output;
        // HTStreamStack hands the stack over to its caller, so it has to be ended here once per
        // case.
        if (stack) stack->isa->free(stack);
    }
}

TEST_F(HTFormatTest, AnyOutputOrTheSameFormatIsTheOutputStreamItself) {
    Record out;
    HTSink *sink = NewRecordingSink(&out);
    Request request(HTRequest_new());
    // This entry matches any input and output. If the shortcut were missed, its converter would
    // run and leave a name in LastConversion, which is checked further down.
    Add(request->conversions, "*", "*", 1.0f, "never");
    request->output_stream = sink;
    request->output_format = WWW_ANY();
    EXPECT_EQ(sink, HTStreamStack(HTAtom_for("text/html"), request.get()));
    request->output_format = HTAtom_for("text/html");
    EXPECT_EQ(sink, HTStreamStack(HTAtom_for("text/html"), request.get()));
    request->output_stream = nullptr;
    // With equal formats the result is simply the request's output stream, so a null stream gives
    // a null result even though a matching conversion is registered.
    EXPECT_EQ(nullptr, HTStreamStack(HTAtom_for("text/html"), request.get()));
    EXPECT_EQ("", LastConversion().name);
    EXPECT_EQ(nullptr, HTStreamStack(HTAtom_for("text/html"), nullptr));
    // The sink was only passed through, not wrapped or ended, so it still belongs to the test.
    sink->isa->free(sink);
}

// Without an encoding the type decides: text/html goes by characters, image/gif by blocks. A given
// encoding takes precedence, so text/plain marked "binary" is copied in blocks with its CRs
// intact.
TEST_F(HTFormatTest, ThePumpCopiesBlocksOfBinaryTypesAndCharactersWithoutCROtherwise) {
    struct Case {
        const char *type, *encoding;
        bool blocks;
    };
    const Case cases[] = {
        {"text/html", nullptr, false},
        {"text/plain", "7bit", false},
        {"text/plain", "8bit", false},
        {"text/plain", "binary", true},
        {"text/plain", "", true},
        {"application/octet-stream", nullptr, true},
        {"www/unknown", nullptr, true},
        {"image/gif", nullptr, true},
        {"video/mpeg", nullptr, true},
        {"x-image/x", nullptr, true},  // the name only has to contain "image/"
    };
    // The s suffix gives the string its full length; as a plain literal it would end at the zero
    // byte. Its 31 bytes include three CRs: one before an LF, one alone and one at the end, so the
    // character copy must deliver 28.
    const std::string body = "line one\r\nline two\rthree\xff\x80\0end\r"s;
    for (const Case &c : cases) {
        Request request(HTRequest_new());
        Add(request->conversions, "*", "www/present", 1.0f, "sink");
        if (c.encoding) request->content_encoding = HTAtom_for(c.encoding);
        LastConversion() = Record();
        FileNumber file(body);
        EXPECT_EQ(HT_LOAD_DONE, HTParseSocket(HTAtom_for(c.type), file.get(), request.get())) << c.type;
        const Record &r = LastConversion();
        // HTParseSocket ends the stack itself after a complete copy, by free and not by abort.
        // Ending it again here would be a double delete.
        EXPECT_EQ(1, r.freed);
        EXPECT_EQ(0, r.aborted);
        if (c.blocks) {
            EXPECT_EQ(body, r.bytes) << c.type;
            EXPECT_TRUE(std::all_of(r.kinds.begin(), r.kinds.end(), [](char k) { return k == 'b'; })) << c.type;
        } else {
            EXPECT_EQ(WithoutCR(body), r.bytes) << c.type;
            // As many recorded calls as bytes means that each byte arrived in a call of its own.
            EXPECT_EQ(WithoutCR(body).size(), r.kinds.size()) << c.type;
        }
    }
}

TEST_F(HTFormatTest, NoConversionFailsWith501AndEndsTheOutputStreamOnce) {
    Record out;
    Request request(HTRequest_new());
    request->output_stream = NewRecordingSink(&out);
    request->output_format = HTAtom_for("www/present");
    FileNumber file("data");
    EXPECT_EQ(-501, HTParseSocket(HTAtom_for("text/html"), file.get(), request.get()));
    EXPECT_EQ(1, out.aborted);
    // The aborted stream has deleted itself, so the request must not keep pointing to it. With the
    // pointer cleared, the second failure finds nothing to abort and the count stays at 1.
    EXPECT_EQ(nullptr, request->output_stream);
    // The null FILE is harmless in this call because the missing conversion is reported before
    // anything is read.
    EXPECT_EQ(-501, HTParseFile(HTAtom_for("text/html"), nullptr, request.get()));
    EXPECT_EQ(1, out.aborted);
}

// Unlike HTParseSocket, HTParseFile moves even text/plain in blocks and keeps the CR. The body has
// 10000 + 2 bytes, which makes two full blocks of 4096 and a rest of 1810.
TEST_F(HTFormatTest, ParseFilePumpsAFileStreamInBlocks) {
    TempDir dir;
    std::string body = Bytes(10000) + "\r\n";
    WriteFile(dir.file("f"), body);
    FILE *fp = fopen(dir.file("f").c_str(), "rb");
    Request request(HTRequest_new());
    Add(request->conversions, "text/plain", "www/present", 1.0f, "sink");
    EXPECT_EQ(HT_LOAD_DONE, HTParseFile(HTAtom_for("text/plain"), fp, request.get()));
    fclose(fp);
    EXPECT_EQ(body, LastConversion().bytes);
    EXPECT_EQ((std::vector<int>{4096, 4096, 1810}), LastConversion().blockSizes);
    EXPECT_EQ(1, LastConversion().freed);
}

TEST_F(HTFormatTest, CopyLoopsMoveEveryByteFromPipes) {
    const std::string body = Bytes(300000) + "\r\r\n";
    {
        Record r;
        HTSink *sink = NewRecordingSink(&r);
        PipeNumber pipe(body, 1000);
        // HTCopy returns the number of bytes moved, whereas HTCopyNoCR and HTFileCopy return 0 on
        // success. A caller can't read a length from those two.
        EXPECT_EQ(static_cast<int64_t>(body.size()), HTCopy(pipe.get(), sink));
        sink->isa->free(sink);
        EXPECT_EQ(body, r.bytes);
        // Only an upper limit is checked, because a pipe may return fewer bytes than were asked
        // for and the block sizes vary with timing.
        EXPECT_LE(*std::max_element(r.blockSizes.begin(), r.blockSizes.end()), 4096);
    }
    {
        Record r;
        HTSink *sink = NewRecordingSink(&r);
        PipeNumber pipe(body, 777);
        EXPECT_EQ(0, HTCopyNoCR(pipe.get(), sink));
        sink->isa->free(sink);
        EXPECT_EQ(WithoutCR(body), r.bytes);
        EXPECT_TRUE(std::all_of(r.kinds.begin(), r.kinds.end(), [](char k) { return k == 'c'; }));
    }
    {
        Record r;
        HTSink *sink = NewRecordingSink(&r);
        FILE *fp = tmpfile();
        fwrite(body.data(), 1, body.size(), fp);
        // The position is at the end after writing; without the rewind the copy would find no
        // data.
        rewind(fp);
        EXPECT_EQ(0, HTFileCopy(fp, sink));
        fclose(fp);
        sink->isa->free(sink);
        EXPECT_EQ(body, r.bytes);
    }
}

TEST_F(HTFormatTest, ReadErrorsEndBothCopiesNegative) {
    Record r;
    HTSink *sink = NewRecordingSink(&r);
    g_pieces = {"abc", "<error>"};
    HTSetSocketReader(ScriptedReader);
    // The result is -1 even though three bytes were already passed on. Those bytes stay in the
    // sink, and the copy neither frees nor aborts it, so the caller can go on using it.
    EXPECT_EQ(-1, HTCopy(15, sink));
    EXPECT_EQ("abc", r.bytes);
    g_pieces = {"de\rf", "<error>"};
    EXPECT_EQ(-1, HTCopyNoCR(15, sink));
    EXPECT_EQ("abcdef", r.bytes);
    // Number 15 reaches the reader as 15 - 10 = 5. Each copy makes two calls, one for the data and
    // one that fails, hence four entries.
    EXPECT_EQ((std::vector<int>{5, 5, 5, 5}), g_sockets);
    sink->isa->free(sink);
}

TEST_F(HTFormatTest, InterruptionStopsTheCopyAtOnceAndAbortsTheStack) {
    // Raised before the copy: nothing is read at all.
    {
        Record r;
        HTSink *sink = NewRecordingSink(&r);
        FileNumber file("abc");
        HTInterrupted = 1;
        EXPECT_EQ(-1, HTCopy(file.get(), sink));
        EXPECT_EQ(-1, HTCopyNoCR(file.get(), sink));
        FILE *fp = tmpfile();
        // The temporary file is empty, so an uninterrupted copy would return 0; the -1 can only
        // come from the flag.
        EXPECT_EQ(-1, HTFileCopy(fp, sink));
        fclose(fp);
        EXPECT_EQ("", r.bytes);
        sink->isa->free(sink);
        // The flag is global and the copies don't lower it. Left at 1, it would stop the transfers
        // below before they started.
        HTInterrupted = 0;
    }
    // Raised by the sink during the transfer: the stack is aborted with 0, never freed.
    struct Case {
        const char *type;
        size_t after;
        size_t received;
    };
    const Case cases[] = {
        {"text/plain", 10, 10},       // the character copy stops after that very byte
        {"image/gif", 10, 4096},      // the block copy stops at its next read
    };
    for (const Case &c : cases) {
        Request request(HTRequest_new());
        HTSetConversion(request->conversions, "*", "www/present", InterruptingConverter, 1.0f, 0, 0);
        LastConversion() = Record();
        g_interruptAfter = c.after;
        // 20000 bytes are more than one block, so the block copy still has a next read at which it
        // can notice the flag.
        PipeNumber pipe(Bytes(20000), 4096);
        EXPECT_EQ(-1, HTParseSocket(HTAtom_for(c.type), pipe.get(), request.get())) << c.type;
        EXPECT_EQ(c.received, LastConversion().bytes.size()) << c.type;
        EXPECT_EQ(1, LastConversion().aborted);
        EXPECT_EQ(0, LastConversion().abortError);
        EXPECT_EQ(0, LastConversion().freed);
        HTInterrupted = 0;
    }
}

TEST_F(HTFormatTest, FileNumbersFromTenAreSocketsThroughTheInstalledReader) {
    char buf[16];
    // Without an installed reader a socket number fails with -1, and so does a negative number.
    // End of data is 0, as the last read of the local file shows, so the two can be told apart.
    EXPECT_EQ(-1, HTReadFileNumber(12, buf, sizeof buf));  // no network binding yet
    EXPECT_EQ(-1, HTReadFileNumber(-1, buf, sizeof buf));
    g_pieces = {"net"};
    HTSetSocketReader(ScriptedReader);
    // The number 42 stands for socket 42 - 10 = 32.
    EXPECT_EQ(3, HTReadFileNumber(42, buf, sizeof buf));
    EXPECT_EQ("net", std::string(buf, 3));
    EXPECT_EQ(std::vector<int>{32}, g_sockets);
    FileNumber file("local");
    EXPECT_EQ(5, HTReadFileNumber(file.get(), buf, sizeof buf));
    EXPECT_EQ(0, HTReadFileNumber(file.get(), buf, sizeof buf));
}

// The filter holds a CR back until it sees the next byte. In "\r\r\n" the second CR releases the
// first, and the LF then replaces the second, which leaves "\r\n". In "\r\r\r" two are released
// and the third is still held at free, where it is dropped.
TEST_F(HTFormatTest, NetToTextTurnsCRLFIntoLFAndDropsAFinalCR) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"}, {"\r\r\n", "\r\n"}, {"a\r", "a"},
        {"\rx\r", "\rx"},          {"\n\n", "\n\n"},   {"\r\r\r", "\r\r"},
    };
    for (const Case &c : cases) {
        Record r;
        HTSink *filter = NetToText(NewRecordingSink(&r));
        ASSERT_NE(nullptr, filter);
        EXPECT_STREQ("NetToText", filter->isa->name);
        filter->isa->put_block(filter, c.in.data(), static_cast<int>(c.in.size()));
        filter->isa->free(filter);
        EXPECT_EQ(c.out, r.bytes);
        EXPECT_EQ(1, r.freed);
    }
    Record r;
    HTSink *filter = NetToText(NewRecordingSink(&r));
    // The held CR has to survive between calls and between the different put methods: it comes in
    // with a string, and the LF follows as a single character.
    filter->isa->put_string(filter, "x\r");
    filter->isa->put_character(filter, '\n');
    filter->isa->abort(filter, 7);
    EXPECT_EQ("x\n", r.bytes);
    EXPECT_EQ(1, r.aborted);
    // Free and abort are passed on to the target, the latter with its error code, so ending the
    // filter also ends the sink behind it.
    EXPECT_EQ(7, r.abortError);
}

TEST_F(HTFormatTest, GetCharacterSkipsEveryCRAndPassesAllOtherBytes) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // The second fill consists of CRs alone. The reader has to fetch the next piece then instead
    // of reporting the end, or "z" would be lost.
    HTInputSocket *in = Scripted({all, "\r\r", "z"});
    std::string got;
    // Bytes must come back as 0 to 255. If 0xFF were returned as a signed char it would equal -1
    // and end this loop early.
    for (int c; (c = HTInputSocket_getCharacter(in)) != -1;) {
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 255);
        got += static_cast<char>(c);
    }
    EXPECT_EQ(WithoutCR(all) + "z", got);
    HTInputSocket_free(in);
    HTInputSocket_free(nullptr);
}

// len is the most the caller wants on the way in and the number of bytes handed out on the way
// out, so it is set again before each call. Buffered bytes go first and aren't joined with a new
// read: after 'H' the block is the 10 bytes left of the first piece, although 100 were allowed.
TEST_F(HTFormatTest, GetBlockHandsOutTheBufferedRestOrOneFreshRead) {
    HTInputSocket *in = Scripted({"Header\nbody", "more data", "x"});
    EXPECT_EQ('H', HTInputSocket_getCharacter(in));
    int len = 100;
    char *block = HTInputSocket_getBlock(in, &len);
    EXPECT_EQ("eader\nbody", std::string(block, static_cast<size_t>(len)));
    len = 4;
    block = HTInputSocket_getBlock(in, &len);
    EXPECT_EQ("more", std::string(block, static_cast<size_t>(len)));
    len = 100;
    block = HTInputSocket_getBlock(in, &len);
    EXPECT_EQ(" data", std::string(block, static_cast<size_t>(len)));
    len = 100;
    // The length is the constant 1, since the order of evaluating arguments is not fixed and len
    // might be read before the call has set it.
    EXPECT_EQ("x", std::string(HTInputSocket_getBlock(in, &len), 1));
    len = 100;
    EXPECT_EQ(nullptr, HTInputSocket_getBlock(in, &len));
    EXPECT_EQ(0, len);
    HTInputSocket_free(in);
}

// A CR is dropped when it stands right before the LF in the same fill; elsewhere, as in "a\rb" or
// at the end of the data, it stays. Data without a final LF still comes out as a last line. A line
// with a zero byte gives null, yet the following line is still read, so null doesn't always mean
// the end.
TEST_F(HTFormatTest, LinesEndAtLFWithTheirCRDroppedWithinOneFill) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;  // "(null)" for a null result
    };
    const Case cases[] = {
        {{"abc\r\ndef\nlast"}, {"abc", "def", "last", "(null)"}},
        {{"a\rb\n\n"}, {"a\rb", "", "(null)"}},
        {{"ab", "c\r", "\nde\r\n"}, {"abc\r", "de", "(null)"}},  // CR and LF in two fills
        {{"x\0y\nnext\n"s}, {"(null)", "next", "(null)"}},
        {{""}, {"(null)"}},
        {{"no end\r"}, {"no end\r", "(null)"}},
        {{"part", "<error>"}, {"part", "(null)"}},
    };
    for (const Case &c : cases) {
        HTInputSocket *in = Scripted(c.pieces);
        for (const std::string &want : c.lines) EXPECT_EQ(want, Take(HTInputSocket_getLine(in))) << c.pieces[0];
        HTInputSocket_free(in);
    }
}

// A line that starts with a blank or tab is joined to the one before. The line break goes but the
// blank stays, so "A: b" and " c" give "A: b c". To know whether a line is finished the reader
// must look at the next byte, even if that takes another fill, as in the third case.
TEST_F(HTFormatTest, UnfoldedLinesTakeInTheirBlankLedContinuations) {
    struct Case {
        std::vector<std::string> pieces;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"A: b\r\n c\r\n\r\n"}, {"A: b c", "", "(null)"}},
        {{"A: b\n\tc\n  d\nE: f\n"}, {"A: b\tc  d", "E: f", "(null)"}},
        {{"A: b\r\n", " c\r\n", "body"}, {"A: b c", "body", "(null)"}},
        {{"\n x\n"}, {"", " x", "(null)"}},  // an empty line is never continued
        {{"A\n"}, {"A", "(null)"}},
    };
    for (const Case &c : cases) {
        HTInputSocket *in = Scripted(c.pieces);
        for (const std::string &want : c.lines) EXPECT_EQ(want, Take(HTInputSocket_getUnfoldedLine(in))) << c.pieces[0];
        HTInputSocket_free(in);
    }
}

// Data that isn't taken as a status line must stay in the buffer, so the getLine that follows
// returns it from its first byte. "HTTP/ 200" passes without a version, while "HTTP/1.0 OK" fails
// for want of a number.
TEST_F(HTFormatTest, AStatusLineIsTakenOnlyWhenTheDataStartsWithOne) {
    struct Case {
        std::string data, status, next;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nServer: x\r\n", "HTTP/1.0 200 OK", "Server: x"},
        {"HTTP/1.1 404\n\n", "HTTP/1.1 404", ""},
        {"HTTP/1.0 OK\r\nrest\n", "(null)", "HTTP/1.0 OK"},
        {"<html>\n", "(null)", "<html>"},
        {"HTTP/ 200\n", "HTTP/ 200", "(null)"},
        {"HTTP/xxxxxxxxxxxxxxxxxxxx 200\n", "(null)", "HTTP/xxxxxxxxxxxxxxxxxxxx 200"},  // only 20 bytes are read
    };
    for (const Case &c : cases) {
        HTInputSocket *in = Scripted({c.data});
        EXPECT_EQ(c.status, Take(HTInputSocket_getStatusLine(in))) << c.data;
        EXPECT_EQ(c.next, Take(HTInputSocket_getLine(in))) << c.data;
        // Null alone doesn't raise the flag: data that merely lacks a status line leaves it at 0,
        // unlike the connection without any data below.
        EXPECT_EQ(0, HTInterrupted);
        HTInputSocket_free(in);
    }
    HTInputSocket *in = Scripted({});
    EXPECT_EQ("(null)", Take(HTInputSocket_getStatusLine(in)));
    EXPECT_EQ(1, HTInterrupted);  // a connection that gave nothing at all
    HTInputSocket_free(in);
}

// The limit lies between the first two cases: after 25 letters the high byte is at offset 25 and
// out of view, after 19 letters it is the twentieth byte and counts.
TEST_F(HTFormatTest, DataSeemsBinaryWhenOneOfItsFirstTwentyBytesHasTheHighBit) {
    struct Case {
        std::string data;
        int want;
    };
    const Case cases[] = {
        {std::string(25, 'a') + "\x80", 0},
        {std::string(19, 'a') + "\x80", 1},
        {"\xff", 1},
        {"plain text", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        HTInputSocket *in = Scripted({c.data});
        EXPECT_EQ(c.want, HTInputSocket_seemsBinary(in)) << c.data.size();
        // Nothing is consumed.
        if (!c.data.empty()) {
            // The cast turns "\xff" into 255, the value getCharacter returns; a signed char would
            // compare as -1.
            EXPECT_EQ(static_cast<unsigned char>(c.data[0]), HTInputSocket_getCharacter(in));
        }
        HTInputSocket_free(in);
    }
}

TEST_F(HTFormatTest, OutOfMemoryIsReportedByTheOperationThatFailed) {
    ErrRecorder errors;
    Request request(HTRequest_new());
    {
        // The request is created before allocations start to fail, and the inner block ends the
        // failure before the checks, which need memory themselves.
        FailingAllocations failing;
        HTSetConversion(request->conversions, "a/b", "c/d", RecordingConverter, 1, 0, 0);
        HTSetPresentation(request->conversions, "a/b", "cmd", 1, 0, 0);
        // The null target doesn't matter here, as the filter can't be allocated in the first
        // place.
        EXPECT_EQ(nullptr, NetToText(nullptr));
        EXPECT_EQ(nullptr, HTInputSocket_new(3));
    }
    EXPECT_TRUE(HTList_isEmpty(request->conversions));
    // The two registrations return nothing, so the empty list and the messages are the only signs
    // of failure. The count is asserted first because the lines below index into the texts, which
    // follow the order of the calls.
    ASSERT_EQ(4u, ErrRecorder::texts().size());
    EXPECT_EQ("Out of memory: HTFormat HTSetConversion", ErrRecorder::texts()[0]);
    EXPECT_EQ("Out of memory: HTFormat HTSetPresentation", ErrRecorder::texts()[1]);
    EXPECT_EQ("Out of memory: HTFormat NetToText", ErrRecorder::texts()[2]);
    EXPECT_EQ("Out of memory: HTFormat HTInputSocket_new", ErrRecorder::texts()[3]);
}
