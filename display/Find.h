// Find.h — finding text in a document: the matching rules, the search from the selection, and
// the search text and match-case flag every window shares.
// Exports Find_ (the Find dialog and Find Again themselves are the shell's, FindDialog.h).
//
// A match lies within one text run or spans text runs that directly follow each other in list
// order (runs split only by a change of format or anchor, or by layout); anything else between
// two runs (a line break, a paragraph, a picture, a list marker) ends every match. Without match
// case, ASCII letters compare without regard to case; other characters compare as they are.
#pragma once

#include <cstdint>

struct HTDocument;

enum { FIND_TEXT_SIZE = 512 };  // the search text: 511 characters and the terminator

// A place in the text runs: a run's element index and a character offset in it; element -1
// means none.
struct FindPosition {
    int32_t element, offset;
};

// The search text (terminated, "" at start) and the match-case flag (0 at start).
const char *Find_SearchText(void);
int Find_MatchCase(void);
// Keeps text (its first 511 characters; null counts as "") and the flag for later searches.
void Find_SetSearch(const char *text, int matchCase);

// Moves position on by one character. 1 when it stays within the text: still in its run, or in
// the next text run when nothing but text runs lie between. 0 otherwise: the position is then
// at the start of the next text run past whatever came between, or at element -1 at the end.
int Find_Advance(const HTDocument *document, FindPosition *position);

// The first match of text at or after start (element -1: from the first text run), or element
// -1 when there is none (or text is empty).
FindPosition Find_Search(const HTDocument *document, const char *text, int matchCase, FindPosition start);

// The search that Find and Find Again make: from one character past the start of the selection
// (from the first text run when there is none), so overlapping matches are found in turn. A
// match becomes the selection (its end one past the match's last character, which may equal its
// run's length) and 1 is returned. Without one, 0 and the selection stays; past the end of the
// document the search does not begin again at the top.
int Find_SelectNext(HTDocument *document, const char *text, int matchCase);
