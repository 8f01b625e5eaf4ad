// HTFormat.h — content types, sinks and the stream stack.
//
// All content flows through sinks: objects whose first member points to their class, a table
// of a name and six operations. A sink chain is ended exactly once, by free (data complete) or
// abort (failure); each sink ends its own target, so the creator of a chain ends only its head.
#pragma once

#include <cstdint>
#include <cstdio>

#include "HTAtom.h"
#include "HTList.h"

struct HTRequest;

// A content type or pseudo type, compared by pointer.
typedef HTAtom *HTFormat;

// The pseudo types. Each is HTAtom_for of its name, looked up once.
HTFormat WWW_PRESENT();        // "www/present": show in a window
HTFormat WWW_UNKNOWN();        // "www/unknown": save to a file the user names
HTFormat WWW_INLINE_IMAGE();   // "www/inline_image": decode as an inline image
HTFormat WWW_MIME();           // "www/mime": a header block followed by the body
HTFormat WWW_HOTLIST();        // "www/hotlist"
HTFormat WWW_GLOBAL_HISTORY(); // "www/global_history"
HTFormat WWW_ANY();            // "*/*"

// Fills a request's conversions with those every request may use: the fixed converters and the
// user's viewers. Only the registration (HTInit.cpp), above every converter, knows them all, so
// it defines this; the hotlist and history readers below it load through it too.
void HTFormat_initRequest(HTList *conversions);

struct HTSink;

// The class of a sink. Markup sinks (SGML.h) extend it with three more members.
struct HTSinkClass {
    const char *name;
    void (*free)(HTSink *me);                           // data complete: finish, end the target, release
    void (*abort)(HTSink *me, int error);               // failed: abandon, abort the target, release
    void (*put_character)(HTSink *me, char c);
    void (*put_string)(HTSink *me, const char *s);
    void (*put_block)(HTSink *me, const char *b, int len);
};

// Every sink begins with its class pointer; the rest is private to its kind (derive from it).
struct HTSink {
    const HTSinkClass *isa;
};

// Converter: a new sink turning input into output and writing into target, or null.
typedef HTSink *(*HTConverter)(HTRequest *request, const char *param, HTFormat input,
                               HTFormat output, HTSink *target);

// One possible conversion of a request (its conversions list holds these).
struct HTPresentation {
    HTFormat rep;          // input format
    HTFormat rep_out;      // output format
    HTConverter converter;
    char *command;         // owned; the viewer command line of a presentation
    float quality;
    float secs;
    float secs_per_byte;
};

// Raised when the user cancels (a sink's progress call reported it) or a connection gave no
// data at all; every copy loop tests it before each read. Cleared when a load begins and ends.
extern int HTInterrupted;

// Expected length of the current transfer in bytes, 0 when unknown.
extern int64_t HTContentLength;

void HTSetPresentation(HTList *conversions, const char *representation, const char *command,
                       float quality, float secs, float secs_per_byte);
void HTSetConversion(HTList *conversions, const char *rep_in, const char *rep_out,
                     HTConverter converter, float quality, float secs, float secs_per_byte);

// The sink chain from input to the request's output format, or null when none converts.
HTSink *HTStreamStack(HTFormat input, HTRequest *request);

// Build the stack for input and pump the file number (below 10 a file handle, else a socket
// plus 10) or the open file into it. Return a load result (HTAccess.h).
int HTParseSocket(HTFormat input, int file_number, HTRequest *request);
int HTParseFile(HTFormat input, FILE *fp, HTRequest *request);

// Copy loops: total bytes or negative (HTCopy), 0 or negative (the others).
int64_t HTCopy(int file_number, HTSink *sink);
int HTFileCopy(FILE *fp, HTSink *sink);
int HTCopyNoCR(int file_number, HTSink *sink);

// A filter turning CR LF into LF on its way to target.
HTSink *NetToText(HTSink *target);

// Reads a file number: a file handle below 10, a socket (number - 10) from 10 up. Returns the
// byte count, 0 at end of data, negative on error. Sockets go through the network binding.
int HTReadFileNumber(int file_number, char *buffer, int size);

// The socket receive that HTReadFileNumber uses for file numbers from 10 up: installed by the
// network binding (null removes it). Until then every socket read fails with -1.
typedef int (*HTSocketReader)(int socket, char *buffer, int size);
void HTSetSocketReader(HTSocketReader reader);

// Buffered reader over a file number.
enum { INPUT_BUFFER_SIZE = 4096 };
struct HTInputSocket {
    char input_buffer[INPUT_BUFFER_SIZE];
    char *input_pointer;  // next byte to read
    char *input_limit;    // end of the bytes read
    int input_file_number;
};

HTInputSocket *HTInputSocket_new(int file_number);
void HTInputSocket_free(HTInputSocket *isoc);
int HTInputSocket_getCharacter(HTInputSocket *isoc);            // 0..255, CR skipped; -1 at end
char *HTInputSocket_getBlock(HTInputSocket *isoc, int *len);     // buffered bytes or a fresh read
// A line (continuation lines included) longer than HT_LINE_MAX bytes is no line a server means:
// the readers below then alert the user, raise HTInterrupted and give null.
enum { HT_LINE_MAX = 65536 };
char *HTInputSocket_getLine(HTInputSocket *isoc);                // new string, caller frees
char *HTInputSocket_getUnfoldedLine(HTInputSocket *isoc);        // new string, caller frees
char *HTInputSocket_getStatusLine(HTInputSocket *isoc);          // new string or null
int HTInputSocket_seemsBinary(HTInputSocket *isoc);
