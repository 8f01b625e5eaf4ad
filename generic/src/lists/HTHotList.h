// HTHotList.h — the hotlist: the user's favourite documents, pairs of a title and an address
// in the order they were added, kept in a table keyed by title and on disk as a page of links
// beside the program.
// Exports HotList_ and the converter HTMLToHotList.
//
// The table lives from the start-up load to shutdown. The file is written whole after every
// change, and only while the table is in step with it: a file that exists but could not be
// read at start-up is never written over, so a passing fault cannot cost the user the list.
#pragma once

#include <cstddef>

#include "HTFormat.h"

struct HTDocAnchor;
struct StringTable;

// The converter from "text/html" to "www/hotlist": a reader (HTListPage.h) that adds every
// link with a text to the hotlist table, under its text, refusing titles present already.
// target is not used. Null when out of memory (reported).
HTSink *HTMLToHotList(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target);

// The hotlist table (key title, value address, tag 0), or null before the first load or add.
StringTable *HotList_Table(void);

// The hotlist file of the settings: the program directory and "HotList_File". Writes into out
// (size bytes, always terminated); returns the length, or 0 when the program directory is not
// known or the path does not fit.
size_t HotList_DefaultPath(char *out, size_t size);

// The start-up load: an empty table, then the page at path (a local file) read through the
// library's conversions into it, as HTML whatever its name. A missing file leaves the hotlist
// empty; both count as loaded. A file that is there but cannot be read (or no path at all)
// leaves the hotlist not loaded: HotList_Save then never writes. Nothing is reported. Returns 0
// when loaded, -1 when not.
int HotList_Load(const char *path);

// Whether the table is in step with the file that HotList_Save writes.
int HotList_IsLoaded(void);

// Adds a document under its title, or under its address when the title is null or empty (the
// title as a reader would give it back: no TAB or line break, no leading or trailing spaces, at
// most 512 characters), with the address stored without a password; then HotList_Save. Returns
// 0, or -1 when the address is null, empty or longer than a reader takes back (1023
// characters), when the title is in the hotlist already (its entry keeps its first address),
// or when memory ran out.
int HotList_Add(const char *title, const char *address);

// Scan Current: reads the document of anchor again, through a request of its own whose output
// format is "www/hotlist", so every link of it with a text is added under that text (a title
// in the hotlist already keeps its entry); then HotList_Save. Returns how many entries were
// added, or -1 when the load failed (the links read before the failure stay).
int HotList_Scan(HTDocAnchor *anchor);

// Writes the hotlist file loaded at start-up, when the hotlist is loaded. Quiet: returns 0, or
// -1 when nothing was written (the file is then as it was).
int HotList_Save(void);

// Writes the hotlist as a page to path (the dialog's Export). Returns 0, or -1 when it could
// not (the file at path is then as it was).
int HotList_Export(const char *path);

// Releases the table; the hotlist is then not loaded.
void HotList_Release(void);
