// TermPrompt.h — the hypertext library's questions asked on the terminal, for the
// command-line tools: alerts on standard error, yes/no and text answers from standard input,
// and passwords read without echo (never shown, never kept by this module).
#pragma once

#include <string>

#include "HTAccess.h"

// The questions group of a terminal tool's front-end table: the terminal versions of HTAlert,
// HTConfirm, HTPrompt and HTPromptPassword (the save-file chooser is the library's own).
HTUserInterface TermPrompt_Hooks(void);

// Text that came from outside (a realm, a status line, an address a server named) as it may
// reach a terminal: control characters, C1 controls among them, written as \xHH, so no server
// can retitle, clear or reprogram the user's terminal. Line ends and tabs stay; well-formed
// UTF-8 passes, and any other byte above 127 is read as the code page and written in UTF-8.
std::string TermPrompt_printable(const char *text);
