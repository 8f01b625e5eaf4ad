// Terminal.h — what the command-line tools need of their standard streams beyond the C
// library: whether one is a terminal, output without line-end translation or a buffer's copy,
// and the interrupt key.
#pragma once

#include <cstdio>

// Nonzero when stream is attached to a terminal (a console on Windows).
int PL_IsTerminal(FILE *stream);

// Puts stream in binary mode: the bytes written are the bytes that arrive, on Windows too.
void PL_BinaryOutput(FILE *stream);

// Writes n bytes to the stream's file itself, after whatever the stream holds buffered: a large
// block goes out without being copied through the stream's buffer. 0 when all were written.
int PL_WriteDirect(FILE *stream, const void *bytes, size_t n);

// Catches the first press of the interrupt key (Ctrl+C): it only raises the flag that
// PL_Interrupted reads, and a read from the terminal that was waiting returns early. A second
// press ends the program as usual.
void PL_CatchInterrupt(void);
// Nonzero once the interrupt key was pressed after PL_CatchInterrupt.
int PL_Interrupted(void);
