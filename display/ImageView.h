// ImageView.h — what layout and drawing read of an image record.
//
// Image records (InlineImage) belong to the image cache, whose entries the program puts in the
// images group of its front-end table (ImageCache_hooks); the builder asks it for records, layout
// takes an unloaded image's size from its ALT text or from the placeholder picture of its
// state, and drawing stretches the bits, draws the placeholder, or the ALT text with a frame.
// Without a view entry a record reads as a delayed image with no picture.
#pragma once

#include <cstdint>

struct HTDocAnchor;
struct HTRequest;
struct InlineImage;
struct Plan;

// Image states; tests use masks (state & 7: not loaded, state & 4: delayed).
enum {
    IMAGE_LOADED = 0,
    IMAGE_FAILED = 1,
    IMAGE_NO_SOURCE = 2,
    IMAGE_DELAYED = 4,
};

// The placeholder pictures' size.
enum { PLACEHOLDER_WIDTH = 44, PLACEHOLDER_HEIGHT = 62 };

struct ImageView {
    int32_t state;            // IMAGE_ state
    int32_t width, height;    // pixels; 0 until decoded
    const void *bitmap_info;  // device-independent bitmap header and colours; null when none
    const void *bits;         // pixel rows, bottom-up; null when none
    void *palette;            // the image's own palette handle, or null
};

// The images group of the front-end table (FrontEnd.h): image records and the shared palette.
// Every entry is optional: without get an image element has no record, without view a record
// reads as a delayed image with no picture. Registration insists on reference when get is given,
// since every record handed out is counted.
struct ImageView_Hooks {
    // The record for src (relative to anchor's address), fetched through request unless delay.
    InlineImage *(*get)(Plan *window, const char *src, HTDocAnchor *anchor, HTRequest *request, int delay);
    // Takes (+1) or gives back (-1) one element reference on the record.
    void (*reference)(InlineImage *image, int delta);
    // Nonzero when the record is in state delayed.
    int (*isDelayed)(const InlineImage *image);
    // Fills view for image; returns 0, or -1 when it cannot.
    int (*view)(const InlineImage *image, ImageView *view);
    // The placeholder record drawn for an unloaded image: state IMAGE_FAILED, IMAGE_NO_SOURCE
    // or IMAGE_DELAYED. Null when there is none.
    const InlineImage *(*placeholder)(int state);
    // Selects and realises the shared palette in a device context when it is in use (the
    // "Use_Global_Palette" setting); nonzero when realised.
    int (*selectGlobalPalette)(void *dc);
};
// Installs the group (FrontEnd_register does; null: none of them). The group in force is
// ImageView_hooks().
void ImageView_setHooks(const ImageView_Hooks *hooks);
const ImageView_Hooks &ImageView_hooks(void);

// The view of image; a null image or no view entry gives a delayed image without a picture.
ImageView ImageView_of(const InlineImage *image);

// Which placeholder an unloaded state shows: delayed, no source, or else failed.
int ImageView_placeholderState(int state);

// The placeholder picture for an unloaded state; false when there is none.
bool ImageView_placeholder(int state, ImageView *view);
