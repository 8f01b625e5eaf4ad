// fuzz_http.cpp — a server's replies through the HTTP client: the status line, the header
// block through the MIME parser, redirections followed from connection to connection, 401
// replies through the access authorization (logins given or refused), and the body into the
// stack of its type and a document in a window's record, exported as plain text.
//
// The first byte picks the size of the pieces the replies arrive in, whether the user answers
// the login questions, and the address; the rest is what the server sends on each connection
// in turn, the connections apart by the separator of FuzzKit.h.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzKit.h"

namespace {

char *Answer(const char *, const char *) {
    char *s = static_cast<char *>(malloc(5));
    if (s) memcpy(s, "fuzz", 5);
    return s;
}
char *AnswerPassword(const char *) { return Answer(nullptr, nullptr); }
int SayYes(const char *) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzzkit::Quiet();
    uint8_t choice = data[0];
    HTUserInterface ui = fuzzkit::Questions();
    if (choice & 1) {
        ui.prompt = Answer;
        ui.prompt_password = AnswerPassword;
        ui.confirm = SayYes;
    } else {
        ui.prompt = fuzzkit::GiveNothing;
        ui.prompt_password = fuzzkit::GiveNoPassword;
        ui.confirm = fuzzkit::SayNo;
    }
    fuzzkit::SetQuestions(ui);
    static const char *const kAddresses[] = {
        "http://127.0.0.1/dir/page.html",
        "http://user:secret@127.0.0.1:8080/protected/",
        "http://127.0.0.1/picture.gif",
        "http://127.0.0.1/file",
    };
    fuzzkit::Converse(fuzzkit::Pieces(data + 1, size - 1), fuzzkit::ChunkSize(choice >> 3));
    fuzzkit::LoadAndExport(kAddresses[(choice >> 1) & 3]);
    return 0;
}
