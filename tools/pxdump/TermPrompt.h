// TermPrompt.h — the hypertext library's questions asked on the terminal, for the
// command-line tools: alerts on standard error, yes/no and text answers from standard input,
// and passwords read without echo (never shown, never kept by this module).
#pragma once

#include "HTAccess.h"

// The questions group of a terminal tool's front-end table: the terminal versions of HTAlert,
// HTConfirm, HTPrompt and HTPromptPassword (the save-file chooser is the library's own).
HTUserInterface TermPrompt_Hooks(void);
