// HTFWriter.h — content saved to disk, and external viewers started on it.
#pragma once

#include "HTFormat.h"

// A file writer on a file the user chooses (the save-file hook of HTAccess.h), or null.
HTSink *SaveLocally(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
// A file writer that starts the viewer command (param, "%s" = the file) once the data is complete.
HTSink *SaveAndExecute(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);
// Starts a program from a command line without waiting: 0 started, -1 not (reported).
int ExecuteCommand(const char *command);
