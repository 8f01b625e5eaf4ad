// FakeInitRequest.cpp — the conversions that a redirection's fresh request receives, while the
// table of every converter of the library is not linked into these tests: one marker record,
// so a test can see that the fresh request was initialised. Weak, so that the real table, once
// it is part of the library, takes over wherever it is linked.
#include "HTFormat.h"
#include "HTInit.h"

int g_fakeInitRequestCalls = 0;

static HTSink *MarkerConverter(HTRequest *, const char *, HTFormat, HTFormat, HTSink *) { return nullptr; }

__attribute__((weak)) void HTFormat_initRequest(HTList *conversions) {
    ++g_fakeInitRequestCalls;
    HTSetConversion(conversions, "test/marker", "www/present", MarkerConverter, 1.0f, 0.0f, 0.0f);
}
