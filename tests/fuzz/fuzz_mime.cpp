// fuzz_mime.cpp — reply headers through the MIME parser, which passes the body after them to
// the request's output stream. What it passes must be the input's own last bytes, in order,
// ended once; a reply it calls cut short must have stopped inside its header block (passing
// nothing) or had a length announced that its body did not reach.
// Every header line also goes through the content-type splitter.
//
// The first byte picks the size of the pieces the reply arrives in; the rest is the header
// block and the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzKit.h"
#include "HTFormat.h"
#include "HTMIME.h"

namespace {

struct Body : HTSink {
    std::string bytes;
    int ended = 0;
};

void PutCharacter(HTSink *me, char c) { static_cast<Body *>(me)->bytes += c; }
void PutString(HTSink *me, const char *s) { static_cast<Body *>(me)->bytes += s; }
void PutBlock(HTSink *me, const char *b, int len) { static_cast<Body *>(me)->bytes.append(b, size_t(len)); }
void End(HTSink *me) { ++static_cast<Body *>(me)->ended; }
void Abort(HTSink *me, int) { ++static_cast<Body *>(me)->ended; }

const HTSinkClass kBodyClass = {"FuzzBody", End, Abort, PutCharacter, PutString, PutBlock};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    int chunk = fuzzkit::ChunkSize(data[0]);
    std::string reply(reinterpret_cast<const char *>(data + 1), size - 1);

    for (size_t at = 0; at <= reply.size();) {
        size_t end = reply.find('\n', at);
        std::string line = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
        char type[64], charset[32];
        HTMIME_splitContentType(line.c_str(), type, sizeof type, charset, sizeof charset);
        if (strlen(type) >= sizeof type || strlen(charset) >= sizeof charset) abort();
        if (end == std::string::npos) break;
        at = end + 1;
    }

    HTRequest *request = HTRequest_new();
    if (!request) return 0;
    Body body;
    body.isa = &kBodyClass;
    request->output_format = WWW_ANY();
    request->output_stream = &body;
    HTInterrupted = 0;
    HTSink *parser = HTMIMEConvert(request, nullptr, WWW_MIME(), WWW_ANY(), &body);
    if (parser) {
        for (size_t at = 0; at < reply.size(); at += size_t(chunk)) {
            size_t n = reply.size() - at < size_t(chunk) ? reply.size() - at : size_t(chunk);
            parser->isa->put_block(parser, reply.data() + at, int(n));
        }
        int64_t announced = HTContentLength;
        bool cut = HTMIME_endedShort(parser) != 0;
        if (cut && !body.bytes.empty() && (announced <= 0 || int64_t(body.bytes.size()) >= announced)) abort();
        parser->isa->free(parser);
        if (body.bytes.size() > reply.size() ||
            reply.compare(reply.size() - body.bytes.size(), body.bytes.size(), body.bytes) != 0)
            abort();
        if (body.ended > 1) abort();
    }
    HTInterrupted = 0;
    HTContentLength = 0;
    request->output_stream = nullptr;
    HTRequest_delete(request);
    return 0;
}
