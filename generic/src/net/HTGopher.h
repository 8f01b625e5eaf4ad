// HTGopher.h — the Gopher client: the load routine of the "gopher" access method.
//
// A Gopher address names one item: its path is "/", the item's type character and its
// selector, %xx-escaped; without a type the item is a menu ('1'). Menus and CSO phone-book
// answers become pages of links and of records, every other item goes into the sink stack
// under a content type chosen by its type. A search item (type 7) or CSO item (type 2) without
// a query ("?" and keywords, '+' for spaces) gives a page asking for keywords; with one, the
// keywords are sent.
#pragma once

#include "HTAccess.h"

extern HTAccessMethod HTGopher;  // "gopher"

// Loads the request's anchor (its physical address) into the request's output: HT_LOAD_DONE,
// or a negative status (-3 no address, -2 an empty one, -400 an address whose selector or
// search words would put a line break or NUL byte into the request, -1 any other failure).
int HTLoadGopher(HTRequest *request);
