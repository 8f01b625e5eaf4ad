// HTFWriter.h — content saved to disk, and external viewers started on it.
#pragma once

#include <cstdio>

#include "HTFormat.h"

// A file writer on a file the user chooses (the save-file chooser of HTAccess.h), or null.
HTSink *SaveLocally(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
// A file writer that starts the viewer command (param, "%s" = the file) once the data is complete.
HTSink *SaveAndExecute(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
// Starts a program from a command line without waiting: 0 started, -1 not (reported).
int ExecuteCommand(const char *command);

// A file writer on an open file, which it closes when it ends; null (reported) when out of memory.
HTSink *HTFWriter_new(FILE *fp);

// The files group of the front-end table (FrontEnd.h). temp_file is called with the name of
// every temporary file made for a viewer, so the program can delete it at exit; optional:
// without it nobody is told and the file stays.
struct HTFWriter_Hooks {
    void (*temp_file)(const char *path);
};
// Installs the group (FrontEnd_register does; null: the default).
void HTFWriter_setHooks(const HTFWriter_Hooks *hooks);
