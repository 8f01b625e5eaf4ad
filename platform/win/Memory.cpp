// Memory.cpp — Windows gives large pages only to privileged programs, so there is no advice.
#include "Memory.h"

void PL_AdviseLargeBlock(void *, size_t) {}
