// HTConnPool.cpp — the idle connections, most recently used first.
//
// There are no timers: the idle time is checked whenever the pool is used, which is when it
// matters. A connection that has something to read while idle has been closed by its server
// (or sent what no request asked for): it is never handed out.

#include "HTConnPool.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Clock.h"
#include "HTTCP.h"

namespace {

struct Idle {
    std::string place;
    int fileNumber;
    uint32_t since;
};
std::vector<Idle> g_idle;  // the most recently kept last

void CloseAt(size_t i) {
    int fileNumber = g_idle[i].fileNumber;
    g_idle.erase(g_idle.begin() + long(i));
    HTConn_close(fileNumber);
}

void CloseStale() {
    uint32_t now = PL_TickCount();
    for (size_t i = g_idle.size(); i-- > 0;)
        if (now - g_idle[i].since >= HT_POOL_IDLE_MS) CloseAt(i);
}

}  // namespace

int HTConnPool_take(const char *place) {
    if (!place) return -1;
    CloseStale();
    for (size_t i = g_idle.size(); i-- > 0;) {
        if (g_idle[i].place != place) continue;
        int fileNumber = g_idle[i].fileNumber;
        if (NET_readableNow(static_cast<NET_SOCKET>(fileNumber - 10)) == 1) {
            CloseAt(i);
            continue;
        }
        g_idle.erase(g_idle.begin() + long(i));
        return fileNumber;
    }
    return -1;
}

void HTConnPool_keep(const char *place, int fileNumber) {
    if (!place || fileNumber < 10) return;
    CloseStale();
    size_t same = 0;
    for (const Idle &idle : g_idle)
        if (idle.place == place) ++same;
    // The oldest of the place, or of all, makes room.
    for (size_t i = 0; i < g_idle.size() && same >= HT_POOL_PER_PLACE; ++i)
        if (g_idle[i].place == place) {
            CloseAt(i);
            --same;
            break;
        }
    if (g_idle.size() >= HT_POOL_MOST) CloseAt(0);
    try {
        g_idle.push_back(Idle{place, fileNumber, PL_TickCount()});
    } catch (...) {
        HTConn_close(fileNumber);
    }
}

void HTConnPool_closeAll(void) {
    while (!g_idle.empty()) CloseAt(g_idle.size() - 1);
    g_idle.shrink_to_fit();
}

int HTConnPool_idle(void) { return static_cast<int>(g_idle.size()); }
