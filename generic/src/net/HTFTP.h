// HTFTP.h — the FTP client: the load routine of the "ftp" access method.
//
// Control connections stay open between loads, one per server, port and user, logged in once
// and reused; every transfer is passive, its data connection made to the control connection's
// own address. A file goes into the sink stack for its content type, a directory becomes a
// page of links sorted by name.
#pragma once

#include "HTAccess.h"

extern HTAccessMethod HTFTP;  // "ftp"

// Loads the request's anchor (its physical address): HT_LOAD_DONE, or a negative status.
int HTLoadFTP(HTRequest *request);

// How many control connections are kept open now.
int HTFTP_openConnections(void);

// Closes every kept control connection (program end, and tests that want a fresh start).
void HTFTP_closeAll(void);
