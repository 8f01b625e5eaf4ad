// TermPrompt.h — the hypertext library's questions asked on the terminal, for the
// command-line tools: alerts on standard error, yes/no and text answers from standard input,
// and passwords read without echo (never shown, never kept by this module).
#pragma once

// Installs the terminal versions of HTAlert, HTConfirm, HTPrompt and HTPromptPassword.
void TermPrompt_Install(void);
