// DocCommands.cpp — View Source and Save As of a document window.
//
// Both write through PL_SaveFile in binary: the source and the export already end their lines
// in CR LF, which a text-mode write would turn into CR CR LF.

#include "DocCommands.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "ByteBuffer.h"
#include "DlgViewSource.h"
#include "FileSave.h"
#include "HTMLWin.h"
#include "PageSource.h"
#include "Program.h"
#include "SaveDialog.h"
#include "TextExport.h"

namespace {

enum { kTypeHtml = 1, kTypePlainText = 2 };

void Warn(HWND owner, const char *text) { MessageBoxA(owner, text, APP_NAME, MB_OK | MB_ICONEXCLAMATION); }

HWND WindowOf(const Plan *window) { return window ? static_cast<HWND>(window->window) : nullptr; }

// The source text of the document the window shows (freed by the caller), or null.
char *SourceOf(const Plan *window, size_t *length) {
    const HTDocument *d = window ? window->document : nullptr;
    return d ? PageSource_text(d->source, length) : nullptr;
}

void SaveHtml(HWND owner, const Plan *window, const char *path) {
    size_t length = 0;
    char *source = SourceOf(window, &length);
    if (!source) {
        Warn(owner, "HTML source is not available for this document");
        return;
    }
    if (PL_SaveFile(path, source, length) != 0) Warn(owner, "Could not save HTML to file");
    free(source);
}

void SavePlainText(HWND owner, const Plan *window, const char *path) {
    ByteBuffer *text = window->document ? HTML_ExportPlainText(window->document) : nullptr;
    if (!text) {
        Warn(owner, "Could not save plain text to file");  // the export reported why
        return;
    }
    if (PL_SaveFile(path, ByteBuffer_data(text), static_cast<size_t>(ByteBuffer_length(text))) != 0)
        Warn(owner, "Could not save plain text to file");
    ByteBuffer_free(text);
}

}  // namespace

void HTML_ViewSource(Plan *window) {
    HWND owner = WindowOf(window);
    size_t length = 0;
    char *source = SourceOf(window, &length);
    if (!source) {
        Warn(owner, "No source is available for this document");
        return;
    }
    const char *address = window->document->anchor ? window->document->anchor->address : "";
    // The dialog pumps messages: what it shows is copied, since the document may go meanwhile.
    std::string shownAddress = address ? address : "";
    DlgViewSource_Run(owner, shownAddress.c_str(), source, length);
    free(source);
}

void HTML_SaveAs(Plan *window) {
    HWND owner = WindowOf(window);
    if (!window || !window->document) return;
    char path[SAVE_PATH_SIZE] = "";
    int type = ChooseSaveFile(owner, path, SAVE_FILTER_HTML_TEXT, "Save As");
    if (type < 0) return;
    // The dialog ran its own message loop: the window may have closed meanwhile, or show
    // another document now, or none.
    if (HTML_PlanOf(owner) != window || !window->document) return;
    if (type == kTypeHtml)
        SaveHtml(owner, window, path);
    else if (type == kTypePlainText)
        SavePlainText(owner, window, path);
    else
        Warn(owner, "Invalid type for Save As");
}
