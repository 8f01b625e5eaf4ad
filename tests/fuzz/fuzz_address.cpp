// fuzz_address.cpp — addresses through parsing, combination with a base, simplification,
// escaping, password masking and the HTTP request target. The input is a name, a NUL and
// the address it is read against.
//
// Besides surviving, the operations keep their promises to each other: unescaping undoes
// escaping, an escaped or request-target text holds only what may go on a request line, a
// stripped address has no password left to mask, the bounded mask is a cut of the full one,
// and simplification never lengthens a path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzKit.h"
#include "HTParse.h"
#include "HTTP.h"
#include "Load.h"

namespace {

std::string Take(char *s) {
    std::string out = s ? s : "";
    free(s);
    return out;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzkit::Quiet();
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t nul = all.find('\0');
    std::string name = all.substr(0, nul);
    std::string base = nul == std::string::npos ? std::string() : all.substr(nul + 1);
    base = base.substr(0, base.find('\0'));

    for (int wanted = 0; wanted <= PART_ALL; ++wanted) Take(HTParse(name.c_str(), base.c_str(), wanted));
    std::string whole = Take(HTParse(name.c_str(), base.c_str(), PART_ALL));

    std::string path = whole;
    HTSimplify(&path[0]);
    if (strlen(path.c_str()) > whole.size()) abort();

    for (int mask : {0, int(ESC_SAFE), int(ESC_SAFE_PLUS), int(ESC_SAFE_PATH), 7}) {
        std::string escaped = Take(HTEscape(name.c_str(), static_cast<unsigned char>(mask)));
        for (size_t i = 0; i < escaped.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(escaped[i]);
            if (c <= ' ' || c >= 0x7f) abort();
            if (c == '%' && (i + 2 >= escaped.size() || !IsHex(escaped[i + 1]) || !IsHex(escaped[i + 2])))
                abort();
        }
        HTUnEscape(&escaped[0]);
        if (strcmp(escaped.c_str(), name.c_str()) != 0) abort();
    }
    std::string unescaped = name;
    HTUnEscape(&unescaped[0]);
    if (strlen(unescaped.c_str()) > name.size()) abort();

    std::string target = Take(HTTP_requestTarget(whole.c_str()));
    for (char c : target)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f) abort();

    for (const std::string *address : {&name, &whole}) {
        std::string masked = Take(HTMaskPassword(address->c_str()));
        std::string stripped = Take(HTStripPassword(address->c_str()));
        if (Take(HTMaskPassword(stripped.c_str())) != stripped) abort();
        char small[24];
        size_t n = HTMaskPasswordInto(small, sizeof small, address->c_str());
        if (n >= sizeof small || strlen(small) != n || masked.compare(0, n, small) != 0) abort();
    }

    char normalized[LOAD_ADDRESS_SIZE];
    snprintf(normalized, sizeof normalized, "%s", name.c_str());
    HTML_NormalizeAddress(normalized, sizeof normalized);
    if (strnlen(normalized, sizeof normalized) >= sizeof normalized) abort();
    return 0;
}
