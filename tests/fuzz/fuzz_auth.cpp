// fuzz_auth.cpp — a 401 reply's header lines through the parser of its challenges, then the
// login the user gives through the access authorization, and the credential the next request
// to the same place carries. The input is a user name line, a password line and the header
// lines.
//
// The credential must be "Basic " and the Base64 of the name, a colon and the password (as
// the prompts keep them), which an independent decoder reads back exactly; nothing else may go
// out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzKit.h"
#include "HTAABrow.h"
#include "HTFormat.h"
#include "HTTP.h"

namespace {

std::string g_lines;  // what the reply's socket gives
size_t g_at;
std::string g_user, g_password;

int ReadReply(int, char *buffer, int size) {
    size_t n = g_lines.size() - g_at;
    if (n > size_t(size)) n = size_t(size);
    if (n > 13) n = 13;  // lines arrive cut anywhere
    memcpy(buffer, g_lines.data() + g_at, n);
    g_at += n;
    return int(n);
}

char *Copy(const std::string &s) {
    char *out = static_cast<char *>(malloc(s.size() + 1));
    if (out) memcpy(out, s.c_str(), s.size() + 1);
    return out;
}
char *User(const char *, const char *) { return Copy(g_user); }
char *Password(const char *) { return Copy(g_password); }
int Retried(HTRequest *) { return HT_LOAD_DONE; }

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 read back, or "\x01bad" when the text is not well-formed Base64.
std::string Decode(const std::string &text) {
    if (text.size() % 4) return "\x01" "bad";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + size_t(k)];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad || (v[k] = Value(c)) < 0) {
                return "\x01" "bad";
            }
        }
        unsigned bits = unsigned(v[0]) << 18 | unsigned(v[1]) << 12 | unsigned(v[2]) << 6 | unsigned(v[3]);
        out += char(bits >> 16);
        if (pad < 2) out += char(bits >> 8 & 0xff);
        if (pad < 1) out += char(bits & 0xff);
    }
    return out;
}

std::string Line(const std::string &all, size_t &at) {
    size_t end = all.find('\n', at);
    std::string line = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? all.size() : end + 1;
    return line.substr(0, line.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzkit::Quiet();
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t at = 0;
    g_user = Line(all, at);
    g_password = Line(all, at);
    g_lines = all.substr(at);
    g_at = 0;

    std::string pair = g_user + ":" + g_password;
    if (Decode(HTAA_base64(pair.data(), pair.size())) != pair) abort();

    HTUserInterface ui = fuzzkit::Questions();
    ui.prompt = User;
    ui.prompt_password = Password;
    fuzzkit::SetQuestions(ui);
    HTSetSocketReader(ReadReply);

    HTRequest *request = HTRequest_new();
    HTRequest *next = HTRequest_new();
    HTInputSocket *input = HTInputSocket_new(10);
    if (request && next && input) {
        request->anchor = HTAnchor_parent(HTAnchor_findAddress("http://auth.example/dir/page.html"));
        parse_401_headers(request, input);
        HTList *cur = request->auth_offered;
        while (void *scheme = HTList_nextObject(cur))
            if (reinterpret_cast<intptr_t>(scheme) <= HTAA_UNKNOWN || reinterpret_cast<intptr_t>(scheme) >= HTAA_SCHEME_SLOTS)
                abort();
        bool asked = HTAA_retryWithAuth(request, Retried) != 0;

        next->anchor = HTAnchor_parent(HTAnchor_findAddress("http://auth.example/dir/next.html"));
        if (HTAA_composeAuth(next)) {
            // The prompts give at most 200 characters.
            std::string kept = g_user.substr(0, 200) + ":" + g_password.substr(0, 200);
            const char *value = next->authorization;
            if (!asked || strncmp(value, "Basic ", 6) != 0 || Decode(value + 6) != kept) abort();
        }
    }
    HTInputSocket_free(input);
    HTRequest_delete(request);
    HTRequest_delete(next);
    HTAA_deleteAll();
    HTAnchor_deleteAll();
    return 0;
}
