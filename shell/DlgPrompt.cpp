// DlgPrompt.cpp — the prompt dialog and the library hooks that ask through it.
//
// A typed password passes through our buffers on its way to the library: each is wiped as
// soon as the reply has been copied out of it.
#include "DlgPrompt.h"

#include <cstdlib>
#include <cstring>

#include "DlgFields.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "Program.h"
#include "ShellWindows.h"
#include "resource.h"

namespace {

// Asks the user for one line of text in a modal dialog. The two public run functions describe the
// question in a PromptState on their stack; Run shows the dialog, and PromptProc keeps the pointer
// in the user slot and writes to out only on OK. The hook functions wrap this for the library:
// they collect the reply in a local buffer, return a malloc copy of it, or null on Cancel or lack
// of memory, and wipe the buffer.
struct PromptState {
    const char *title;
    const char *prompt;
    const char *deflt;
    char *out;
    size_t size;
    bool password;
};

// Room of a library prompt's reply: 200 characters and the terminator.
const size_t kReplySize = 201;

void Wipe(char *buf, size_t size) {
    // Writing through volatile keeps the compiler from dropping the loop as stores to a buffer
    // nobody reads again.
    volatile char *p = buf;
    for (size_t i = 0; i < size; ++i) p[i] = 0;
}

INT_PTR CALLBACK PromptProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG: {
        auto *state = reinterpret_cast<PromptState *>(lp);
        SetWindowLongPtrA(dlg, DWLP_USER, lp);
        SetWindowTextA(dlg, state->title ? state->title : APP_NAME);
        SetDlgItemTextA(dlg, IDC_PROMPT_TEXT, state->prompt ? state->prompt : "");
        HWND edit = GetDlgItem(dlg, IDC_PROMPT_EDIT);
        // A limit of 0 would mean the control's maximum, so size 1 asks for 1 instead. A reply
        // buffer of 201 bytes allows 200 typed characters.
        SendMessageA(edit, EM_LIMITTEXT, state->size > 1 ? state->size - 1 : 1, 0);
        if (state->password) {
            SetWindowLongA(edit, GWL_STYLE, GetWindowLongA(edit, GWL_STYLE) | ES_PASSWORD);
            SendMessageA(edit, EM_SETPASSWORDCHAR, '*', 0);
        }
        // The limit applies to typing, not to text set by the program: a longer default appears
        // whole and is cut when DlgFields_Get reads it.
        SetWindowTextA(edit, state->deflt ? state->deflt : "");
        // Selects everything, so that typing replaces the default.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        auto *state = reinterpret_cast<PromptState *>(GetWindowLongPtrA(dlg, DWLP_USER));
        if (LOWORD(wp) == IDOK && state) {
            DlgFields_Get(dlg, IDC_PROMPT_EDIT, state->out, state->size);
            EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

int Run(HWND owner, PromptState *state) {
    // With nowhere to put a reply the question is not shown and counts as cancelled.
    if (!state->out || state->size == 0) return 1;
    INT_PTR result = DialogBoxParamA(App_Instance(), MAKEINTRESOURCEA(IDD_PROMPT), owner, PromptProc,
                                     reinterpret_cast<LPARAM>(state));
    if (result == IDOK) return 0;
    if (result != IDCANCEL) ERR_Internal(GetLastError(), 65289, "Prompt Dialog");
    return 1;
}

HWND Owner() { return Shell_FrameWindow(); }

char *Reply(const char *text) {
    size_t n = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(n));
    if (!copy) {
        ERR_OutOfMemory("DlgPrompt", "Reply");
        return nullptr;
    }
    memcpy(copy, text, n);
    return copy;
}

int Confirm(const char *text) { return MessageBoxA(Owner(), text, APP_NAME, MB_YESNO) == IDYES; }

char *Prompt(const char *message, const char *deflt) {
    char reply[kReplySize] = "";
    HTBoundedCopy(reply, sizeof reply, deflt);
    char *answer = DlgPrompt_RunDialog(Owner(), nullptr, message, deflt, reply, sizeof reply) == 0 ? Reply(reply)
                                                                                                 : nullptr;
    // Runs after Cancel as well, and only once Reply has made its copy.
    Wipe(reply, sizeof reply);
    return answer;
}

char *PromptPassword(const char *message) {
    char reply[kReplySize] = "";
    char *answer = DlgPrompt_RunPassword(Owner(), nullptr, message, reply, sizeof reply) == 0 ? Reply(reply) : nullptr;
    Wipe(reply, sizeof reply);
    return answer;
}

}  // namespace

int DlgPrompt_RunDialog(HWND owner, const char *title, const char *prompt, const char *deflt, char *out,
                        size_t size) {
    PromptState state{title, prompt, deflt, out, size, false};
    return Run(owner, &state);
}

int DlgPrompt_RunPassword(HWND owner, const char *title, const char *prompt, char *out, size_t size) {
    PromptState state{title, prompt, "", out, size, true};
    return Run(owner, &state);
}

HTUserInterface DlgPrompt_Hooks(void) {
    // Starting from the defaults keeps the library's own functions for the hooks not replaced
    // below.
    HTUserInterface ui = HTUserInterface_defaults();
    ui.confirm = Confirm;
    ui.prompt = Prompt;
    ui.prompt_password = PromptPassword;
    return ui;
}
