// HTDrawWin.h — painting a laid-out document into a device context.
#pragma once

#include "HTDocument.h"

struct Plan;

// Draws every element of the window's document whose box meets rect (window coordinates; the
// window passes its whole layout rectangle) into the window's paint context, moved by its
// scroll position: text runs in their fonts, links in the anchor colours and underlined when
// "Anchor Underline" is on, visited links in the visited colour, pictures (framed inside
// links), ALT texts with their frame and, unless the image is only delayed, a red cross, or
// the placeholder pictures; rules; the selection inverted over its characters; and, with
// printing = 1, still pictures of the form controls. Lays the document out first when it needs
// it. Does nothing without a window, document or paint context, while the window is loading
// or while its document is being laid out. Sets the document's first visible element.
void HTDocument_paint(Plan *window, const HTRect *rect, int printing);
