// HTTelnet.cpp — links the browser cannot follow itself: terminal sessions and mail. The user
// is told what to run, and the load counts as done so that the window keeps its document.
#include "HTTelnet.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ERR.h"
#include "HTParse.h"
#include "HTString.h"

namespace {

// Splits the host part of the physical address into host and optional user and reports them; no
// connection is opened, so HT_LOAD_DONE only means the user was told.
int ReportTerminal(HTRequest *request) {
    if (request->output_stream) {
        HTAlert("Can't output a live session -- it has to be interactive");
        return HT_NO_ACCESS;
    }
    const char *physical = HTAnchor_physical(request->anchor);
    char *hostPart = HTParse(physical ? physical : "", "", PART_HOST);
    if (!hostPart) return -1;
    std::string host = hostPart;
    free(hostPart);
    if (!host.empty() && host.back() == '/') host.pop_back();
    size_t at = host.find('@');
    if (at != std::string::npos)
        ERR_Report(ERR_TELNET_USER, host.c_str() + at + 1, host.substr(0, at).c_str());
    else
        ERR_Report(ERR_TELNET, host.c_str(), "");
    return HT_LOAD_DONE;
}

int LoadTerminal(HTRequest *request) {
    if (!request || !request->anchor) return -1;
    // The string copies in ReportTerminal can throw when memory runs out; catching here keeps the
    // exception from reaching the caller of the access method.
    try {
        return ReportTerminal(request);
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTTelnet", "HTLoadTelnet");
        return -1;
    }
}

int LoadMail(HTRequest *request) {
    if (!request || !request->anchor) return -1;
    char *address = HTAnchor_address(request->anchor);
    if (!address) return -1;
    int result = -1;
    // The prefix is matched in any case, so "MAILTO:a@b" reports "a@b"; any other address gives
    // -1.
    if (strlen(address) >= 7 && strncasecomp(address, "mailto:", 7) == 0) {
        // This argument points into address, which must therefore be freed only after the report.
        ERR_Report(ERR_MAILTO, address + 7, "");
        result = HT_LOAD_DONE;
    }
    free(address);
    return result;
}

}  // namespace

HTAccessMethod HTTelnet = {"telnet", LoadTerminal, nullptr};
HTAccessMethod HTRlogin = {"rlogin", LoadTerminal, nullptr};
HTAccessMethod HTTn3270 = {"tn3270", LoadTerminal, nullptr};
HTAccessMethod HTMailto = {"mailto", LoadMail, nullptr};
