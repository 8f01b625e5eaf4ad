// PrintWin.h — printing a document window: the system Print dialog over the kept printer
// settings, the printer's device context, the print job with its "Now Printing" dialog, and
// the page header and footer templates expanded for the job. Exports DlgPrnt_ and Print_.
#pragma once

#include <windows.h>

struct Plan;

// The system Print dialog on the process's printer settings (made on first use, kept until
// shutdown). With returnDC nonzero the dialog makes a device context for the chosen printer,
// which Print_GetPrinterDC hands on. Returns nonzero when the user confirmed; a dialog that
// fails is reported ("DlgPrnt_RunDialog: PrintDlg error %x").
int DlgPrnt_RunDialog(HWND owner, int returnDC);

// A device context for the printer chosen before, or, when none has been, the one the Print
// dialog makes. Null when the user cancelled or no printer could be had. The caller deletes it.
HDC Print_GetPrinterDC(HWND owner);

// The "&Print" command: prints the window's document. The frame is disabled while the job
// runs and enabled again on every way out; the window's screen layout is restored afterwards.
void Print_RunJob(Plan *window);

// template expanded for the running job and window (PrintFields of Print.h): a buffer of this
// module, valid until the next call.
const char *Print_ExpandTemplate(Plan *window, const char *text);

// Nonzero while window lends its record to a print job: it must not paint then, since its
// device context is the printer's.
int Print_Holds(const Plan *window);

// The printer the settings hold (DlgSysInfo_PrinterSetup of DlgSysInfo.h): nonzero with the
// driver, device and output names and the device mode (a DEVMODEA) once a printer has been
// chosen in the Print dialog, by Print or Printer Setup, in this run; 0 before. The texts are
// this module's copies, valid until the next call.
int Print_PrinterSetup(const char **driver, const char **device, const char **output, const void **deviceMode);
