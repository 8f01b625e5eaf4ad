// Load.cpp — the part of a document window's load, and of a download, that sits between the
// window and the library.
//
// The builder and the load context are process-wide, so every load sets them up and clears
// them again on every way out: a later load, or a document built by a test, must never reach a
// window or a buffer of an earlier one. A failed load leaves no trace in the window's cache.

#include "Load.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "HTDocument.h"
#include "HTInit.h"
#include "HTParse.h"
#include "HTString.h"
#include "Plan.h"
#include "StringTable.h"
#include "WAIT.h"

namespace {

// The frame's message lives as long as the frame. It goes to the status bar, so a password in
// the address is masked.
class ProgressFrame {
  public:
    ProgressFrame(const char *prefix, const char *address) : message_(prefix) {
        char *shown = HTMaskPassword(address);
        message_ += shown ? shown : "";
        free(shown);
        previous_ = WAIT_Push(&frame_, 1, message_.c_str());
    }
    ~ProgressFrame() { WAIT_Pop(previous_); }
    ProgressFrame(const ProgressFrame &) = delete;
    ProgressFrame &operator=(const ProgressFrame &) = delete;

  private:
    std::string message_;
    WaitFrame frame_{};
    WaitFrame *previous_ = nullptr;
};

// Sets the load context for the life of a scope.
class ContextScope {
  public:
    ContextScope(ByteBuffer *source, char *address, size_t size) {
        context_.page_source = source;
        context_.current_address = address;
        context_.current_address_size = address ? size : 0;
        HTLoadContext_set(&context_);
    }
    ~ContextScope() { HTLoadContext_set(nullptr); }
    ContextScope(const ContextScope &) = delete;
    ContextScope &operator=(const ContextScope &) = delete;

  private:
    HTLoadContext context_{};
};

// The cache entry holding document, or -1.
int CacheIndexOf(const StringTable *cache, const HTDocument *document) {
    for (int i = 0; i < StringTable_count(cache); ++i) {
        intptr_t tag = 0;
        if (StringTable_get(cache, i, nullptr, nullptr, &tag) == 0 &&
            reinterpret_cast<const HTDocument *>(tag) == document)
            return i;
    }
    return -1;
}

void FreeCachedDocument(Plan *window, HTDocument *document) {
    int index = CacheIndexOf(&window->document_cache, document);
    if (index >= 0) StringTable_remove(&window->document_cache, index);
    HTDocument_free(window, document);
    free(document);
}

// A load's out-of-memory reports, held to one for the scope; the load's own failure line is not
// shown after it, since running out of memory was the failure.
struct OutOfMemoryHold {
    int previous = ERR_holdOutOfMemory(1);
    ~OutOfMemoryHold() { ERR_holdOutOfMemory(previous); }
};

// A load the user cancelled is no failure to report: the window simply keeps what it showed.
void ReportFailure(HTDocAnchor *anchor) {
    if (WAIT_Cancelled() || ERR_outOfMemoryShown()) return;
    char *address = HTAnchor_address(anchor);
    char *shown = HTMaskPassword(address);
    ERR_ReportWithReason(ERR_LOAD_FAILED, shown ? shown : "", HTLoad_reason());
    free(shown);
    free(address);
}

}  // namespace

void HTML_NormalizeAddress(char *address, size_t size) {
    if (!address || size == 0) return;
    for (size_t i = 0; i < 4 && address[i]; ++i)
        if (address[i] >= 'A' && address[i] <= 'Z') address[i] = char(address[i] - 'A' + 'a');
    if (strncmp(address, "http://", 7) == 0 && !strchr(address + 7, '/')) HTBoundedCat(address, size, "/");
    if (strncmp(address, "https://", 8) == 0 && !strchr(address + 8, '/')) HTBoundedCat(address, size, "/");
}

void HTML_PathToAddress(char *path) {
    if (!path) return;
    for (char *p = path; *p; ++p) {
        if (*p == ':')
            *p = '|';
        else if (*p == '\\')
            *p = '/';
    }
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when text begins with "name:digits" ending the host part: a host with a port.
bool BeginsWithHostAndPort(const std::string &text, size_t colon) {
    size_t i = colon + 1;
    if (i >= text.size() || !IsDigit(text[i])) return false;
    while (i < text.size() && IsDigit(text[i])) ++i;
    return i == text.size() || text[i] == '/' || text[i] == '?' || text[i] == '#';
}

// The length of a scheme name and its ':' at the start of text, or 0.
size_t SchemeLength(const std::string &text) {
    if (text.empty() || !IsLetter(text[0])) return 0;
    size_t i = 1;
    while (i < text.size() && (IsLetter(text[i]) || IsDigit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ':' ? i + 1 : 0;
}

}  // namespace

void HTML_TypedAddress(const char *typed, char *out, size_t size) {
    if (!out || size == 0) return;
    std::string text = typed ? typed : "";
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    text = text.substr(begin, end - begin);

    std::string result = text;
    if (text.size() >= 3 && IsLetter(text[0]) && text[1] == ':' && (text[2] == '\\' || text[2] == '/')) {
        // A path with a drive letter.
        std::string path = text;
        HTML_PathToAddress(&path[0]);
        result = "file:///" + path;
    } else if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
        // A share of another machine: the local name keeps its two leading backslashes.
        std::string path = text;
        HTML_PathToAddress(&path[0]);
        result = "file://" + path;
    } else {
        size_t scheme = SchemeLength(text);
        bool web = false;
        if (scheme > 0) {
            web = BeginsWithHostAndPort(text, scheme - 1);
        } else if (!text.empty()) {
            size_t hostEnd = text.find_first_of("/?#");
            std::string host = text.substr(0, hostEnd);
            size_t colon = host.find(':');
            std::string name = host.substr(0, colon);
            web = !name.empty() && (name.find('.') != std::string::npos || strcasecomp(name.c_str(), "localhost") == 0 ||
                                    (colon != std::string::npos && BeginsWithHostAndPort(text, colon)));
        }
        if (web) result = "http://" + text;
    }
    HTBoundedCopy(out, size, result.c_str());
}

int Load_Document(Plan *window, HTDocAnchor *anchor, unsigned flags) {
    if (!window || !anchor || !anchor->address) return LOAD_FAILED;
    HTInterrupted = 0;
    OutOfMemoryHold hold;
    HTSaveCancelled_reset();

    if (flags & LOAD_FORCE_RELOAD) {
        intptr_t tag = 0;
        int index = StringTable_find(&window->document_cache, anchor->address, nullptr, &tag);
        if (index >= 0) {
            auto *cached = reinterpret_cast<HTDocument *>(tag);
            StringTable_remove(&window->document_cache, index);
            if (cached) {
                HTDocument_free(window, cached);  // the window shows none if it showed this one
                free(cached);
            }
        }
    }

    int result;
    {
        ProgressFrame frame("Accessing URL: ", anchor->address);
        window->loading = 1;
        // A fresh page source for every load; the document the load completes takes it over.
        ByteBuffer *source = flags & LOAD_WITHOUT_SOURCE ? nullptr : ByteBuffer_new();
        HTDocument_setTarget(window, anchor->address, source);
        size_t addressSize = 0;
        char *current = HTDocument_targetAddress(&addressSize);
        ContextScope context(source, current, addressSize);

        HTRequest *request = flags & LOAD_USE_POST ? window->post_request : window->page_request;
        HTDocument *previous = window->document;
        HTDocument_clearCompleted();
        int loaded = request ? HTLoadAnchor(anchor, request) : 0;

        HTDocument *completed = HTDocument_completed();
        bool began = window->document != previous;  // the load made a document, completed or not
        if (loaded && completed && !HTInterrupted) {
            result = LOAD_SHOWN;
            completed->secure = request->secure;
        } else if (loaded && !began && !HTInterrupted) {
            result = LOAD_ELSEWHERE;
            ByteBuffer_free(source);
        } else {
            result = LOAD_FAILED;
            if (began) {
                HTDocument *made = window->document;
                // A document that could not be made or cached never took the source.
                const bool taken = made && made->source == source;
                DocWindow_detach(window);
                if (made) FreeCachedDocument(window, made);  // frees the source it took
                if (!taken) ByteBuffer_free(source);
                if (previous) DocWindow_attach(window, previous);
            } else {
                ByteBuffer_free(source);
            }
        }
        HTDocument_setTarget(nullptr, nullptr, nullptr);
    }
    if (result == LOAD_FAILED) {
        // Content that was to be saved, where the user cancelled the save dialog, ends quietly.
        if (!HTSaveCancelled()) ReportFailure(anchor);
        window->loading = 0;
    }
    HTInterrupted = 0;
    return result;
}

int Load_Download(const char *address) {
    HTInterrupted = 0;
    HTSaveCancelled_reset();
    if (!address || !*address) {
        ERR_Report(ERR_NO_URL, nullptr, nullptr);
        return -1;
    }
    char normalized[LOAD_ADDRESS_SIZE];
    HTBoundedCopy(normalized, sizeof normalized, address);
    HTML_NormalizeAddress(normalized, sizeof normalized);
    OutOfMemoryHold hold;
    HTDocAnchor *anchor = HTAnchor_parent(HTAnchor_findAddress(normalized));
    if (!anchor) {
        char shown[LOAD_ADDRESS_SIZE];
        HTMaskPasswordInto(shown, sizeof shown, normalized);
        if (!ERR_outOfMemoryShown()) ERR_Report(ERR_LOAD_FAILED, shown, nullptr);
        return -1;
    }

    int loaded = 0;
    {
        ProgressFrame frame("Downloading: ", anchor->address);
        HTRequest *request = HTRequest_new();
        if (request) {
            HTFormat_initRequest(request->conversions);
            request->output_format = WWW_UNKNOWN();
            // The save converter proposes its file name from the current address.
            HTDocument_setTarget(nullptr, anchor->address, nullptr);
            size_t addressSize = 0;
            char *current = HTDocument_targetAddress(&addressSize);
            ContextScope context(nullptr, current, addressSize);
            loaded = HTLoadAnchor(anchor, request);
            HTRequest_delete(request);
            HTDocument_setTarget(nullptr, nullptr, nullptr);
        }
    }
    if (!loaded && !HTSaveCancelled()) ReportFailure(anchor);
    HTInterrupted = 0;
    return loaded ? 0 : -1;
}
