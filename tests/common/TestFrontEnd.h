// TestFrontEnd.h — the front-end table of the test programs: the table of a program that asks
// nothing (FrontEnd_unattended), registered before the first test, and changed by a fixture for
// as long as it needs fakes.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "FrontEnd.h"

// Registers the table in force with edit applied to a copy of it; the change lasts until the
// next one. A refused table ends the test program: a fixture must leave the table complete.
template <typename Edit>
void TestFrontEnd_change(Edit edit) {
    FrontEnd table = *FrontEnd_current();
    edit(table);
    if (FrontEnd_register(&table) != 0) {
        fprintf(stderr, "The test's front-end table lacks %s.\n", FrontEnd_missing(&table));
        abort();
    }
}

// Back to the table the test program started with.
inline void TestFrontEnd_reset() {
    TestFrontEnd_change([](FrontEnd &table) { table = FrontEnd_unattended(); });
}
