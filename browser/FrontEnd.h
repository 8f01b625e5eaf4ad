// FrontEnd.h — the one table of what the portable code asks of the program running it,
// registered once by each program: the browser, pxdump, pximg, pxpaint, the benchmarks and
// the test programs.
//
// The table is grouped by concern. Each group is declared by the lowest layer that calls it
// (errors and progress in base/, questions and files in the library, the rest in display/),
// and FrontEnd_register hands every group to its layer. An entry marked "required" below has no
// default: a program that means the stock behaviour names it (ERR_defaultHooks,
// HTUserInterface_defaults), so that no program leaves a question or a failure unanswered by
// accident. Some optional entries come in pairs: whoever makes a font, a measurer, a control
// window, an image reference or a print job must also say how it is released. Every other
// missing entry has the default its group's header documents; the list is here too.
//
//   group      entries (default when missing)
//   errors     showBox (required), loadText (the built-in copy of the texts)
//   questions  alert, confirm, prompt, prompt_password (all four required),
//              choose_save_file (every save cancelled)
//   progress   showText, showGauge, busyBegin, busyEnd, waitCursor, refreshCursor (nothing),
//              pump (nothing pumped, never a cancel)
//   window     setTitle, invalidate, clearStatus, refreshPanel, scrolled, setScrollRange,
//              setScrollPos, moveControl (nothing), layoutRect (0, 0, 0, 0), clientRect (none)
//   fonts      create (no font), destroy (required with create), openMeasurer (layout refused),
//              closeMeasurer (required with openMeasurer)
//   images     get (no image records), reference (required with get), isDelayed (never),
//              view (a delayed image without a picture), placeholder (none),
//              selectGlobalPalette (no shared palette)
//   forms      create (fields have no windows); show, destroy, getText, setText, getCheck,
//              setCheck, isSelected, setSelected (required with create)
//   history    isVisited (no link marked visited), lastVisit (never visited), recordVisit
//              (visits not kept)
//   files      temp_file (nobody told: temporary files stay)
//   printing   printing (no print job runs), printAbort (required with printing)
#pragma once

#include "DocWindow.h"
#include "ERR.h"
#include "HTAccess.h"
#include "HTDraw.h"
#include "HTFWriter.h"
#include "HTForm.h"
#include "ImageView.h"
#include "StyleSheet.h"
#include "WAIT.h"

struct FrontEnd {
    ERR_Hooks errors;               // error boxes and their texts (ERR.h)
    HTUserInterface questions;      // alerts, questions, the save-file chooser (HTAccess.h)
    WAIT_Hooks progress;            // status text, gauge, busy state, the busy pump (WAIT.h)
    DocWindow_Hooks window;         // the document window and its layout rectangle (DocWindow.h)
    StyleSheet_FontHooks fonts;     // fonts and measuring (StyleSheet.h)
    ImageView_Hooks images;         // image records and the shared palette (ImageView.h)
    FormControl_Hooks forms;        // control windows of form fields (HTForm.h)
    HTDraw_HistoryHooks history;    // visited links and the global history (HTDraw.h)
    HTFWriter_Hooks files;          // temporary files (HTFWriter.h)
    WAIT_PrintHooks printing;       // the running print job (WAIT.h)
};

// Checks table and installs every group in its layer; it also puts the document layer's builder
// behind the library's streams (HTBuilder.h), so a program builds no document before it has
// registered. Returns 0; or -1 when a required entry is missing: internal error "The front-end
// table lacks <entry>." is reported through the table in force, which stays in force.
int FrontEnd_register(const FrontEnd *table);

// The first required entry the table lacks, by group and entry ("questions.confirm"); null when
// it lacks none.
const char *FrontEnd_missing(const FrontEnd *table);

// The table of a program that asks its user nothing and has no windows: failures written to
// standard error and the library's own answers (ERR_defaultHooks, HTUserInterface_defaults),
// every other entry missing. pximg and the benchmarks register it; the test programs start
// from it.
FrontEnd FrontEnd_unattended(void);

// The table registered last, as it was given (missing entries null); all null before the first.
const FrontEnd *FrontEnd_current(void);
