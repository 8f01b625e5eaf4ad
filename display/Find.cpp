// Find.cpp — the matching rules of Find and Find Again.
//
// The search walks the text runs in list order. An empty run (layout or the builder may leave
// one) holds no character to compare, so the walk passes over it as it passes over the
// characters of a run: it neither ends a match nor starts one.

#include "Find.h"

#include <cstring>

#include "HTBounded.h"
#include "HTDocument.h"

namespace {

char g_text[FIND_TEXT_SIZE] = "";
int g_matchCase = 0;

bool IsRun(const HTDocument *d, int32_t i) {
    return i >= 0 && i < d->count && d->elements[i].kind == ELEMENT_TEXT;
}

bool HasText(const HTDocument *d, int32_t i) { return IsRun(d, i) && d->elements[i].text_length > 0; }

// The next run holding text after element i in list order, or -1; *direct tells whether only
// text runs lay between.
int32_t NextRun(const HTDocument *d, int32_t i, bool *direct) {
    *direct = true;
    for (int32_t j = d->elements[i].next; j >= 0 && j < d->count; j = d->elements[j].next) {
        if (HasText(d, j)) return j;
        if (!IsRun(d, j)) *direct = false;
    }
    return -1;
}

FindPosition FirstRun(const HTDocument *d) {
    if (d->count <= 0) return {-1, 0};
    if (HasText(d, 0)) return {0, 0};
    bool direct;
    return {NextRun(d, 0, &direct), 0};
}

// A start that names no character (past the end of its run, an empty run, another kind of
// element) moves on to the next character there is.
FindPosition Settle(const HTDocument *d, FindPosition p) {
    if (p.element < 0 || p.element >= d->count) return {-1, 0};
    if (HasText(d, p.element) && p.offset >= 0 && p.offset < d->elements[p.element].text_length) return p;
    bool direct;
    return {NextRun(d, p.element, &direct), 0};
}

char CharAt(const HTDocument *d, FindPosition p) {
    return HTElement_text(d, &d->elements[p.element])[p.offset];
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool Same(char a, char b, int matchCase) { return matchCase ? a == b : Fold(a) == Fold(b); }

}  // namespace

const char *Find_SearchText(void) { return g_text; }
int Find_MatchCase(void) { return g_matchCase; }

void Find_SetSearch(const char *text, int matchCase) {
    HTBoundedCopy(g_text, sizeof g_text, text ? text : "");
    g_matchCase = matchCase ? 1 : 0;
}

int Find_Advance(const HTDocument *document, FindPosition *position) {
    if (!document || !position) return 0;
    if (!IsRun(document, position->element)) {
        *position = {-1, 0};
        return 0;
    }
    if (position->offset + 1 < document->elements[position->element].text_length) {
        ++position->offset;
        return 1;
    }
    bool direct;
    *position = {NextRun(document, position->element, &direct), 0};
    return position->element >= 0 && direct ? 1 : 0;
}

FindPosition Find_Search(const HTDocument *document, const char *text, int matchCase, FindPosition start) {
    const FindPosition none = {-1, 0};
    if (!document || !text || !*text) return none;
    const size_t n = strlen(text);
    FindPosition at = start.element == -1 ? FirstRun(document) : Settle(document, start);
    while (at.element != -1) {
        FindPosition compared = at;
        size_t matched = 0;
        bool ranOut = false;
        while (Same(CharAt(document, compared), text[matched], matchCase)) {
            if (++matched == n) return at;
            if (!Find_Advance(document, &compared)) {
                ranOut = true;
                break;
            }
        }
        // A start later in the same stretch of runs has even less room before its end, so the
        // search goes on where the comparison stopped.
        if (ranOut)
            at = compared;
        else
            Find_Advance(document, &at);
    }
    return none;
}

int Find_SelectNext(HTDocument *document, const char *text, int matchCase) {
    if (!document || !text || !*text) return 0;
    FindPosition start = {document->sel_start_element, document->sel_start_offset};
    if (start.element != -1) {
        if (!IsRun(document, start.element)) return 0;
        Find_Advance(document, &start);
        if (start.element == -1) return 0;  // the last match ended the document
    }
    FindPosition match = Find_Search(document, text, matchCase, start);
    if (match.element == -1) return 0;

    int64_t offset = int64_t(match.offset) + int64_t(strlen(text));
    int32_t element = match.element;
    while (offset > document->elements[element].text_length) {
        int32_t next = document->elements[element].next;
        if (next < 0 || next >= document->count) {
            offset = document->elements[element].text_length;
            break;
        }
        offset -= document->elements[element].text_length;
        element = next;
    }
    document->sel_start_element = match.element;
    document->sel_start_offset = match.offset;
    document->sel_end_element = element;
    document->sel_end_offset = int32_t(offset);
    return 1;
}
