// HTFile.h — the "file" access method, local file names, and the suffix table that gives a
// file name its content type.
#pragma once

#include "HTAccess.h"
#include "HTFormat.h"

extern HTAccessMethod HTFile;  // "file", with a save stream

int HTLoadFile(HTRequest *request);
char *HTLocalName(const char *address);  // new string, caller frees

// Suffix table: "*" names the no-suffix record, "*.*" the unknown-suffix record.
void HTSetSuffix(const char *suffix, const char *representation, const char *encoding,
                 const char *language, float quality);
HTFormat HTFileFormat(const char *filename, HTAtom **encoding, HTAtom **language);
const char *HTFileSuffix(HTFormat format);  // "" when none
void HTSuffix_deleteAll();
