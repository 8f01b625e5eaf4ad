// TermPrompt.cpp — the library's user-interface hooks on the terminal.

#include "TermPrompt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Console.h"
#include "HTAccess.h"
#include "HTCharset.h"

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at p (its code point in
// *code), or 0 when none begins there.
size_t Utf8Sequence(const unsigned char *p, uint32_t *code) {
    unsigned char c = p[0];
    // C0 and C1 could only begin overlong forms and F5 upwards only codes above 10FFFF, so none of
    // them counts as a lead byte.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0) return 0;
    // Keeps the lead byte's payload bits: mask 1F for two bytes, 0F for three, 07 for four.
    uint32_t value = c & (0xFF >> (n + 1));
    for (size_t i = 1; i < n; ++i) {
        // The text's NUL fails this test too, so a sequence cut short by the end is never read
        // past it.
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (p[i] & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms and surrogates: E0 80 80 passes the loop but gives 0, below the 0x800
    // that three bytes need.
    if (value < kLeast[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return n;
}

void Escape(std::string &out, unsigned char c) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

bool IsControl(uint32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

void Alert(const char *text) {
    fprintf(stderr, "%s\n", TermPrompt_printable(text).c_str());
    fflush(stderr);
}

// Only a first letter y or Y agrees. End of input, or three answers that are neither yes nor no,
// count as a refusal.
int Confirm(const char *text) {
    std::string question = TermPrompt_printable(text) + " [y/n] ";
    for (int tries = 0; tries < 3; ++tries) {
        char *answer = PL_ConsoleReadLine(question.c_str(), 0);
        if (!answer) return 0;
        char first = answer[0];
        free(answer);
        if (first == 'y' || first == 'Y') return 1;
        if (first == 'n' || first == 'N') return 0;
    }
    return 0;
}

char *Prompt(const char *message, const char *deflt) {
    std::string question = TermPrompt_printable(message);
    if (deflt && *deflt) question += " [" + TermPrompt_printable(deflt) + "]";
    question += ": ";
    char *answer = PL_ConsoleReadLine(question.c_str(), 0);
    // An empty line takes the default, copied with malloc because the answer it replaces is heap
    // memory released with free. Null from the console stays null, so giving no answer differs
    // from accepting the default.
    if (answer && !*answer && deflt && *deflt) {
        free(answer);
        size_t size = strlen(deflt) + 1;
        answer = static_cast<char *>(malloc(size));
        if (answer) memcpy(answer, deflt, size);
    }
    return answer;
}

char *PromptPassword(const char *message) { return PL_ConsoleReadLine(TermPrompt_printable(message).c_str(), 1); }

}  // namespace

std::string TermPrompt_printable(const char *text) {
    std::string out;
    if (!text) return out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        unsigned char c = *p;
        uint32_t code = 0;
        size_t n;
        // CR is not let through here: it comes out as \x0D, so it cannot move the cursor back over
        // text already shown.
        if (c == '\n' || c == '\t') {
            out += char(c);
            ++p;
        } else if (c < 0x80) {
            if (IsControl(c))
                Escape(out, c);
            else
                out += char(c);
            ++p;
        } else if ((n = Utf8Sequence(p, &code)) != 0) {
            // A control code here is a C1 one, and each of its bytes is escaped: C2 9B becomes
            // \xC2\x9B.
            for (size_t i = 0; i < n; ++i) {
                if (IsControl(code))
                    Escape(out, p[i]);
                else
                    out += char(p[i]);
            }
            p += n;
        } else {
            // Tested after decoding, since a byte above 127 may be a printable character in the
            // code page.
            code = HTCharset_toUnicode(c);
            if (IsControl(code)) {
                Escape(out, c);
            } else {
                char utf8[4];
                size_t m = HTCharset_toUtf8(reinterpret_cast<const char *>(p), 1, utf8);
                out.append(utf8, m);
            }
            ++p;
        }
    }
    return out;
}

HTUserInterface TermPrompt_Hooks(void) {
    // Starting from the defaults keeps the hooks not replaced below usable.
    HTUserInterface ui = HTUserInterface_defaults();
    ui.alert = Alert;
    ui.confirm = Confirm;
    ui.prompt = Prompt;
    ui.prompt_password = PromptPassword;
    return ui;
}
