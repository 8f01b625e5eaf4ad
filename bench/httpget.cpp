// httpget.cpp — the library's own download path with nothing around it, for the download
// benchmark while pxdump is not there: binds the network, loads ADDRESS with output "*/*"
// into a file writer on FILE, exits 0 when the load was delivered.
//
//   httpget FILE ADDRESS
#include <cstdio>

#include "HTAccess.h"
#include "HTFWriter.h"
#include "HTFormat.h"
#include "HTTP.h"
#include "Net.h"
#include "Prefs.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: httpget FILE ADDRESS\n");
        return 2;
    }
    Prefs_SetDefaults();
    NET_Bind(1);
    FILE *fp = fopen(argv[1], "wb");
    if (!fp) return 1;
    // The writer gets 4096-byte blocks; a large stdio buffer turns them into few writes.
    setvbuf(fp, nullptr, _IOFBF, 1 << 20);
    HTRequest *request = HTRequest_new();
    request->output_format = WWW_ANY();
    request->output_stream = HTFWriter_new(fp);
    int ok = HTLoadAbsolute(argv[2], request);
    HTRequest_delete(request);
    NET_Unbind();
    return ok ? 0 : 1;
}
