// Console.h — questions on the terminal for the command-line tools: a prompt on standard
// error and one line read from standard input, optionally without echo (passwords).
#pragma once

// Shows prompt on standard error and reads one line from standard input. With hidden set and
// a terminal attached, what is typed is not shown. Returns the line without its line end as a
// new malloc block (the caller frees it), or null at the end of input.
char *PL_ConsoleReadLine(const char *prompt, int hidden);

// The platform's half: switches off the echo of the terminal on standard input. Returns a
// token for PL_ConsoleEchoRestore, or null when input is no terminal or the echo stays on.
void *PL_ConsoleEchoOff(void);
// Puts the echo back as it was (ending the unechoed line on standard error where the terminal
// does not) and frees the token; null does nothing.
void PL_ConsoleEchoRestore(void *token);
