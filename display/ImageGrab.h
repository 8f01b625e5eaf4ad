// ImageGrab.h — image-capture mode: raw copies of every inline image the browser fetches.
//
// A diagnostic mode, on with the command-line option "-grab" (gApp.grab). The image sinks save
// the bytes they received before decoding; the image cache notes each address it is about to
// fetch. The copies go to a fixed folder as img<N>.gif and img<N>.xbm, each format with its
// own running number, and images.txt names the newest one.
#pragma once

#include <cstddef>

enum ImageGrabKind { IMAGE_GRAB_GIF = 0, IMAGE_GRAB_XBM = 1 };

// The folder the copies go to, ending in its separator; "c:\temp\" unless set.
void ImageGrab_setDirectory(const char *directory);

// In capture mode: writes the length bytes at data to img<N>.gif or img<N>.xbm (N the
// format's running number), rewrites images.txt with the single line "img<N>.<suffix>" and
// counts N up. Returns 0, or -1 when a file could not be written (the copies are diagnostic;
// callers go on). Does nothing and returns 0 when capture mode is off.
int ImageGrab_save(ImageGrabKind kind, const unsigned char *data, size_t length);

// In capture mode: appends the address and a TAB to images.txt.
void ImageGrab_noteAddress(const char *address);
