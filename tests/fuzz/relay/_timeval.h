// _timeval.h — struct timeval alone, as the relay shim's socket header takes it.
#pragma once

#include <bits/types/struct_timeval.h>
