// HTNews.h — the news client: the load routine of the "news" access method.
//
// Reads Usenet news from the one server named by the NNTP_Server setting ("host" or
// "host:port", port 119 when absent) over a connection kept open from load to load. "news:*"
// lists the groups with their descriptions, "news:group" and "news:group/first-last" list
// articles in chunks of 20, "news:id@host" shows one article.
#pragma once

#include "HTAccess.h"

extern HTAccessMethod HTNews;  // "news"

// Loads the request's anchor (its physical address) as an HTML page into the request's
// output. Returns HT_LOAD_DONE once the page is complete; 0 for an empty address; -1 when the
// server cannot be found, the address is refused, the user cancelled or the connection was
// lost; -500 (or the stream stack's error) when the server cannot be reached or answers with
// an error, whose text is shown through HTAlert. A page that was begun and not completed is
// aborted, never delivered.
int HTLoadNews(HTRequest *request);

// Closes the connection kept to the news server, if any (program end, tests). The next news
// load opens a new one.
void HTNews_closeConnection(void);
