// DlgSysInfo.h — the technical-support system information dialog: the program's version, the
// system, the screen, the printer and the network as support needs them, and Save... to write
// them to a text file.
#pragma once

#include <windows.h>

#include <cstddef>

// Runs dialog 992 modally over owner. A dialog that cannot be started is reported (65289
// "Technical Support System Information").
void DlgSysInfo_Run(HWND owner);

// The printer the print setup holds: nonzero with the driver, device and output names and the
// device mode (a DEVMODEA) filled in when a printer has been set up in this run, 0 otherwise.
typedef int (*DlgSysInfo_PrinterSetup)(const char **driver, const char **device, const char **output,
                                       const void **deviceMode);
// Names where the printer line asks (printing names its print setup); null: no printer is
// ever set up, and the line says so.
void DlgSysInfo_SetPrinterSetup(DlgSysInfo_PrinterSetup setup);

// The texts of the dialog, as it fills them, into buf (size bytes, terminated). For the tests.
void DlgSysInfo_VersionText(char *buf, size_t size);
void DlgSysInfo_NetworkText(char *buf, size_t size);
