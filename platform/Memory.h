// Memory.h — advice to the system about large blocks the program is about to fill.
//
// Touching fresh memory costs a page fault per page, which on a virtual machine is dear; for
// a block of megabytes that is about to be written through, large pages make that one fault
// per two megabytes. The advice changes no contents and no ownership: the block stays an
// ordinary allocation, freed as before.
#pragma once

#include <cstddef>

// Asks for large pages for the pages that hold the block (natively, for blocks of 2 MB and
// more); pass the whole block, from its start, every time it has grown. Does nothing where the
// platform has no such advice.
void PL_AdviseLargeBlock(void *block, size_t size);
