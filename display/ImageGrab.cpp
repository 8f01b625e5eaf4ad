// ImageGrab.cpp — raw copies of fetched images for diagnosis.
//
// Single-threaded like the image loads that call it; the running numbers live for the run.

#include "ImageGrab.h"

#include <cstdio>

#include "HTBounded.h"
#include "Prefs.h"  // gApp.grab, the "-grab" switch

namespace {

const size_t kPathMax = 260;

char g_directory[kPathMax] = "c:\\temp\\";
// Both arrays are indexed by ImageGrabKind, so their order must match that enum.
int g_number[2] = {0, 0};
const char *const kSuffix[2] = {"gif", "xbm"};

void pathOf(char *path, const char *name) { HTBoundedFormat(path, kPathMax, "%s%s", g_directory, name); }

}  // namespace

void ImageGrab_setDirectory(const char *directory) { HTBoundedCopy(g_directory, kPathMax, directory); }

int ImageGrab_save(ImageGrabKind kind, const unsigned char *data, size_t length) {
    if (!gApp.grab) return 0;
    // The number is taken before the file is opened, so a failed write still uses it up: the first
    // GIF is img0.gif, the next img1.gif, whatever became of the first.
    const int n = g_number[kind]++;
    char name[32], path[kPathMax];
    HTBoundedFormat(name, sizeof name, "img%d.%s", n, kSuffix[kind]);
    int result = 0;
    pathOf(path, name);
    if (FILE *f = fopen(path, "wb")) {
        // With length 0 nothing is written and the empty file counts as success.
        if (length && fwrite(data, 1, length, f) != length) result = -1;
        // Closing flushes buffered bytes, so a write error may first show here.
        if (fclose(f) != 0) result = -1;
    } else {
        result = -1;
    }
    pathOf(path, "images.txt");
    if (FILE *f = fopen(path, "w+")) {
        if (fprintf(f, "%s\n", name) < 0) result = -1;
        if (fclose(f) != 0) result = -1;
    } else {
        result = -1;
    }
    return result;
}

void ImageGrab_noteAddress(const char *address) {
    if (!gApp.grab) return;
    char path[kPathMax];
    pathOf(path, "images.txt");
    // Append mode keeps the name the last save left and earlier addresses.
    if (FILE *f = fopen(path, "a")) {
        fprintf(f, "%s\t", address ? address : "");
        fclose(f);
    }
}
