// HTListPage.h — the pages of links in which the hotlist and the global history are kept:
// reading one with the program's own parser, and writing one that reads back as it was.
// Exports HTListPage_.
//
// The reader takes any HTML: only A elements with an HREF count, every other piece of markup is
// passed over, so a page the user edited by hand reads as well as one the program wrote. The
// writer escapes what it writes, so no title or address can end its element early or plant an
// entry of its own, and it writes a new file beside the old one that takes the old one's place
// only once it is complete: a full disk or a crash halfway never loses the previous list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "HTFormat.h"
#include "StringTable.h"

// The two kinds of list page.
enum {
    HTLISTPAGE_HOTLIST = 0,  // entries key = title, value = address
    HTLISTPAGE_HISTORY = 1,  // entries key = address, value = title, tag = time of the visit
};

// Most characters of a link's text the readers keep, and of an HREF they take (a longer one
// is passed over rather than cut into another address).
enum { HTLISTPAGE_TEXT_MAX = 512, HTLISTPAGE_HREF_MAX = 1023 };

// What a reader found: one link, its address absolute (against the page's own address) and
// without a password, its text, and for a history page the time its NAME gives (0 when absent
// or not a number). The strings are valid during the call only.
typedef void (*HTListPage_Found)(const char *address, const char *text, intptr_t time);

// A reader of a list page of kind as the byte sink a converter returns: an SGML parser with
// the HTML element table whose markup sink calls found for each link. A hotlist reader leaves
// out the white space around a link's text and a link without text; a history reader keeps
// the text as it is. Null when out of memory (reported).
HTSink *HTListPage_newReader(HTRequest *request, int kind, HTListPage_Found found);

// The text of a title as a reader gives it back: TAB, LF and CR become spaces, and it is cut
// to HTLISTPAGE_TEXT_MAX characters; for a hotlist also without leading and trailing spaces.
// Writes at most size - 1 characters into out (always terminated); returns the length.
size_t HTListPage_normalizeTitle(const char *title, int kind, char *out, size_t size);

// Reads the list page at path (a local file) as HTML, whatever its name, with a request of
// its own whose conversions are the library's and whose output format is output ("www/hotlist"
// or "www/global_history"), so the converter registered for it takes every link. Returns 0
// when the page was read or there is no file at path (nothing to read), -1 when a file is there
// but could not be read or path is null or empty. Nothing is reported.
int HTListPage_read(const char *path, HTFormat output);

// Writes the entries of table as a list page of kind to path, in table order: a new file
// beside path, made complete and flushed to the disk, then put in path's place. Returns 0, or
// -1 when any step failed: the file at path is then as it was, and nothing is left beside it.
int HTListPage_write(const char *path, const StringTable *table, int kind);

// One list as its module keeps it: the table, and the page it is read from and written to. The
// table is written only while it is loaded, in step with the page: a page that is there but
// could not be read is never written over with what this run added alone.
struct HTListPage_List {
    StringTable table;
    bool ready;        // table is initialised
    bool loaded;       // table is in step with the page at path
    std::string path;  // the page of the start-up load
};

// Initialises the list's table when it is not yet; false when out of memory (reported).
bool HTListPage_ready(HTListPage_List *list);

// The start-up load: an empty table, then the page at path read into it through the converter
// registered for output (HTListPage_read). Returns 0 when loaded (a missing page is an empty
// list), -1 when not.
int HTListPage_load(HTListPage_List *list, const char *path, HTFormat output);

// Releases the list's table; the list is then not loaded.
void HTListPage_release(HTListPage_List *list);

// The path of the file name in the program directory. Writes into out (size bytes, always
// terminated); returns the length, or 0 when the program directory is not known, name is
// empty or the path does not fit.
size_t HTListPage_programFile(const char *name, char *out, size_t size);

// The "file:" address of a local path, as the library reads it back ('\' as '/', ':' as '|',
// and the characters that would end the path, % # ?, escaped). Writes into out (size bytes,
// always terminated); returns the length, or 0 when it does not fit.
size_t HTListPage_fileAddress(const char *path, char *out, size_t size);
