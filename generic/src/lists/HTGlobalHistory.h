// HTGlobalHistory.h — the global history: every document the user loaded, with its title and
// the time of the last visit, from one run to the next; it decides which links are drawn as
// visited. Kept in a table keyed by address and on disk as "globhist.htm" beside the program.
// Exports GlobalHistory_ and the converter HTMLToGlobalHistory.
//
// A history that was never loaded is never written: a file that exists but could not be read
// at start-up (or a save before the load) would otherwise be replaced by this run's visits
// alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "HTFormat.h"

struct StringTable;

// The name of the history file in the program directory.
extern const char GLOBAL_HISTORY_FILE[];  // "globhist.htm"

// The converter from "text/html" to "www/global_history": a reader (HTListPage.h) that hands
// every link, with its text and the time its NAME gives, to GlobalHistory_Add. target is not
// used. Null when out of memory (reported).
HTSink *HTMLToGlobalHistory(HTRequest *request, const char *param, HTFormat input, HTFormat output,
                            HTSink *target);

// The history table (key address, value title, tag time of the last visit), or null before the
// first load or add.
StringTable *GlobalHistory_Table(void);

// The history file in the program directory. Writes into out (size bytes, always terminated);
// returns the length, or 0 when the program directory is not known or the path does not fit.
size_t GlobalHistory_DefaultPath(char *out, size_t size);

// The start-up load: an empty table, then the page at path read through the library's
// conversions into it. A missing file leaves the history empty; both count as loaded. A file
// that is there but cannot be read (or no path) leaves the history not loaded. Nothing is
// reported. Returns 0 when loaded, -1 when not.
int GlobalHistory_Load(const char *path);

// Whether the table is in step with the file GlobalHistory_SaveLoaded writes.
int GlobalHistory_IsLoaded(void);

// Records a visit: the address (stored without a password) loses its entry, if it has one,
// and is added at the end with the title (the address when the title is null or empty; TAB
// and line breaks as spaces, at most 512 characters, as a reader gives it back) and time.
// Returns 0, or -1 for a null or empty address, one longer than a reader takes back (1023
// characters), or when memory ran out.
int GlobalHistory_Add(const char *address, const char *title, intptr_t time);

// Sorts the table by time, newest first, and writes it as a page to path (the dialog's Export
// passes the user's file). Returns 0, or -1 when it could not (the file at path is then as it
// was).
int GlobalHistory_Save(const char *path);

// Shutdown and the end of the Windows session: GlobalHistory_Save to the path of the start-up
// load, when the history is loaded. Quiet: returns 0, or -1 when nothing was written.
int GlobalHistory_SaveLoaded(void);

// When address (its password left out) was last visited: 1 with *when set, or 0 when it is not
// in the history.
int GlobalHistory_LastVisit(const char *address, time_t *when);

// GlobalHistory_Add in the form of the front-end table's history group.
void GlobalHistory_RecordVisit(const char *address, const char *title, time_t when);

// Releases the table; the history is then not loaded.
void GlobalHistory_Release(void);
