// ImageView.cpp — the image cache's view of its records, for layout and drawing.

#include "ImageView.h"

namespace {

ImageView_Hooks g_hooks{};

}  // namespace

// The table is copied, so the caller's may go away afterwards; null clears every entry.
void ImageView_setHooks(const ImageView_Hooks *hooks) { g_hooks = hooks ? *hooks : ImageView_Hooks{}; }

const ImageView_Hooks &ImageView_hooks(void) { return g_hooks; }

ImageView ImageView_of(const InlineImage *image) {
    ImageView view{};
    // A failing hook may have filled part of the view, so it is cleared again.
    if (!image || !g_hooks.view || g_hooks.view(image, &view) != 0) {
        view = ImageView{};
        view.state = IMAGE_DELAYED;
    }
    return view;
}

int ImageView_placeholderState(int state) {
    // Bits are tested in order of precedence: 5 (delayed and failed) gives delayed.
    if (state & IMAGE_DELAYED) return IMAGE_DELAYED;
    if (state & IMAGE_NO_SOURCE) return IMAGE_NO_SOURCE;
    return IMAGE_FAILED;
}

bool ImageView_placeholder(int state, ImageView *view) {
    if (!g_hooks.placeholder) return false;
    const InlineImage *record = g_hooks.placeholder(ImageView_placeholderState(state));
    if (!record) return false;
    *view = ImageView_of(record);
    // On false here, the view has already been overwritten.
    return view->state == IMAGE_LOADED;
}
