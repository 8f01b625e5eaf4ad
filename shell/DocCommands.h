// DocCommands.h — the document window's commands that show its source or write it to a file:
// View Source and Save As. Exports HTML_ (commands of the document window).
#pragma once

#include "Plan.h"

// View Source: the View Source dialog over the window with the document's address and source;
// without source bytes (or without a document), "No source is available for this document".
void HTML_ViewSource(Plan *window);

// Save As: asks for a file ("Save As", "HTML (*.htm)" or "Plain Text (*.txt)") and writes the
// document's source or its plain-text export there, with CR LF line ends, never a cut-off file
// under the name chosen. Failures end in one message box on the window.
void HTML_SaveAs(Plan *window);
