// Process.h — starting a viewer program without waiting for it.
#pragma once

// Starts command_line (program and arguments; double quotes group an argument with blanks)
// in directory (null or empty: the current one). No shell reads the line, so its text can
// never start a second program. Returns 0 when started; otherwise -1 with the system's error
// number in *error.
int PL_StartProcess(const char *command_line, const char *directory, int *error);
