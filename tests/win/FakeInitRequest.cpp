// FakeInitRequest.cpp — the conversions a redirection's fresh request receives, while the
// table of every converter of the library is not linked into these tests: none. (A weak
// definition does not resolve a reference from the library on this platform, so this one is
// plain; the library's own table must replace it once it is there.)
#include "HTInit.h"

void HTFormat_initRequest(HTList *) {}
