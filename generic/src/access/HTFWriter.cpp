// HTFWriter.cpp — the file writer: content the browser cannot show goes to a file the user
// names, or to a temporary file that a viewer program is started on once the data is complete.
//
// A writer ends exactly once. free closes the file and, when every byte reached the disk,
// starts the viewer; abort (a failed or cancelled transfer) closes the file and starts
// nothing. A file the user named is written under a name of its own beside it and takes the
// chosen name only once complete, so a transfer that fails leaves nothing under that name and
// a file it was to replace stays as it was. The viewer's command line is built from the
// configured template with the file name quoted, and no shell ever reads it.
#include "HTFWriter.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ERR.h"
#include "FileIO.h"
#include "HTAccess.h"
#include "HTBounded.h"
#include "HTFile.h"
#include "HTString.h"
#include "Prefs.h"
#include "Process.h"
#include "WAIT.h"

namespace {

enum { kPathSize = 260, kNameSize = 24, kTitleSize = 64, kTempTries = 1000, kPartTries = 100 };
// Data arrives in blocks of 4 KB; a larger stream buffer of our own lets the C library pass
// many of them to the system in one write (its own is often 4 KB: one call per block).
enum { kWriteBufferSize = 64 * 1024 };

struct FileWriter : HTSink {
    int64_t expected;  // HTContentLength when the writer was made; 0 when unknown
    int64_t count;
    FILE *fp;
    char *end_command;  // run when the data is complete, or null
    HTRequest *request;
    char *filename;
    char *partname;  // the file written until the data is complete, or null: filename itself
    bool failed;  // a write did not reach the disk
    char *buffer;  // the file's stream buffer (kWriteBufferSize), or null for the C library's
};

int g_tempCounter = 0;
HTFWriter_Hooks g_hooks{};

int Clamp(int64_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

void Progress(FileWriter *me, size_t written) {
    me->count += static_cast<int64_t>(written);
    if (!HTInterrupted && WAIT_Update(me->expected ? Clamp(me->count) : -1)) HTInterrupted = 1;
}

// A write that did not reach the disk is reported once and stops the transfer.
void WriteFailed(FileWriter *me) {
    if (me->failed) return;
    me->failed = true;
    ERR_Report(2, me->filename ? me->filename : "", "");
    HTInterrupted = 1;
}

// Closes the file; false when its last bytes did not reach the disk (reported).
bool Close(FileWriter *me) {
    bool closed = !me->fp || fclose(me->fp) == 0;
    me->fp = nullptr;
    if (!closed) WriteFailed(me);
    return closed;
}

// Gives the complete file its chosen name, or takes away what an incomplete one left.
void Settle(FileWriter *me, bool complete) {
    if (!me->partname) return;
    if (complete && PL_ReplaceFile(me->partname, me->filename) != 0) {
        WriteFailed(me);
        complete = false;
    }
    if (!complete) remove(me->partname);
    free(me->partname);
    me->partname = nullptr;
}

void Release(FileWriter *me) {
    Close(me);
    Settle(me, false);
    free(me->buffer);
    free(me->end_command);
    free(me->filename);
    free(me);
}

void FW_put_character(HTSink *sink, char c) {
    FileWriter *me = static_cast<FileWriter *>(sink);
    if (putc(c, me->fp) == EOF) WriteFailed(me);
    Progress(me, 1);
}

void FW_put_string(HTSink *sink, const char *s) {
    FileWriter *me = static_cast<FileWriter *>(sink);
    size_t len = strlen(s);
    if (fwrite(s, 1, len, me->fp) != len) WriteFailed(me);
    Progress(me, len);
}

void FW_put_block(HTSink *sink, const char *b, int len) {
    FileWriter *me = static_cast<FileWriter *>(sink);
    if (len <= 0) return;
    if (fwrite(b, 1, static_cast<size_t>(len), me->fp) != static_cast<size_t>(len)) WriteFailed(me);
    Progress(me, static_cast<size_t>(len));
}

// Gives the writer its file, with a stream buffer of our own when one can be had.
void Attach(FileWriter *me, FILE *fp) {
    me->fp = fp;
    me->buffer = static_cast<char *>(malloc(kWriteBufferSize));
    if (me->buffer) setvbuf(fp, me->buffer, _IOFBF, kWriteBufferSize);
}

void FW_free(HTSink *sink) {
    FileWriter *me = static_cast<FileWriter *>(sink);
    Close(me);
    Settle(me, !me->failed);
    if (me->end_command && !me->failed) ExecuteCommand(me->end_command);
    Release(me);
}

void FW_abort(HTSink *sink, int error) {
    FileWriter *me = static_cast<FileWriter *>(sink);
    // The viewer is not started on what came; a file the user named is not made of it.
    free(me->end_command);
    me->end_command = nullptr;
    Release(me);
}

const HTSinkClass kFileWriterClass = {
    "FileWriter", FW_free, FW_abort, FW_put_character, FW_put_string, FW_put_block,
};

FileWriter *NewWriter(const char *operation) {
    FileWriter *me = static_cast<FileWriter *>(calloc(1, sizeof(FileWriter)));
    if (!me) {
        ERR_OutOfMemory("HTFWriter", operation);
        return nullptr;
    }
    me->isa = &kFileWriterClass;
    me->expected = HTContentLength > 0 ? HTContentLength : 0;
    if (me->expected) WAIT_SetRange(0, 100, Clamp(me->expected));
    return me;
}

// The file name proposed for a download: the last segment of the window's address, cut to
// eight characters and a dot with at most three more. A compressed file keeps its compression
// suffix after that ("a.tar.gz"), since the file saved holds the compressed bytes.
void DefaultFileName(char *name, size_t size) {
    name[0] = '\0';
    HTLoadContext *context = HTLoadContext_get();
    const char *address = context && context->current_address ? context->current_address : "";
    const char *slash = strrchr(address, '/');
    if (!slash) return;
    const char *last = slash + 1;
    const char *dot = strchr(last, '.');
    if (!dot) {
        HTBoundedCopyN(name, size, last, 8);
        return;
    }
    size_t base = static_cast<size_t>(dot - last);
    HTBoundedCopyN(name, size, last, base > 8 ? 8 : base);
    static const char *const kCompressed[] = {".gz", ".tgz", ".z", ".bz2", ".xz"};
    const char *final = strrchr(dot, '.');
    bool compressed = false;
    for (const char *suffix : kCompressed) compressed = compressed || strcasecomp(final, suffix) == 0;
    char suffix[5];
    if (!compressed) {
        HTBoundedCopyN(suffix, sizeof suffix, dot, 4);
        HTBoundedCat(name, size, suffix);
        return;
    }
    // The suffix before the compression's, if any, then the compression's own.
    const char *before = nullptr;
    for (const char *p = dot; p < final; ++p)
        if (*p == '.') before = p;
    if (before) {
        size_t n = static_cast<size_t>(final - before);
        HTBoundedCopyN(suffix, sizeof suffix, before, n < 4 ? n : 4);
        HTBoundedCat(name, size, suffix);
    }
    HTBoundedCat(name, size, final);
}

// "Download ", the size, "file to:".
void SaveTitle(char *title, size_t size, int64_t n) {
    char text[40] = "";
    if (n <= 0) {
    } else if (n < 999) {
        HTBoundedFormat(text, sizeof text, "%ld byte ", static_cast<long>(n));
    } else if (n < 9999) {
        HTBoundedFormat(text, sizeof text, "%ld,%03ld byte ", static_cast<long>(n / 1000), static_cast<long>(n % 1000));
    } else if (n < 999999) {
        HTBoundedFormat(text, sizeof text, "%ld KB ", static_cast<long>(n / 1000));
    } else {
        HTBoundedFormat(text, sizeof text, "%lld.%ld MB ", static_cast<long long>(n / 1000000),
                        static_cast<long>((n / 100000) % 10));
    }
    HTBoundedFormat(title, size, "Download %sfile to:", text);
}

// Asks the user for the file to save into; false when cancelled.
bool AskForFile(FileWriter *me, char *path, size_t size) {
    char name[kNameSize], title[kTitleSize];
    DefaultFileName(name, sizeof name);
    SaveTitle(title, sizeof title, me->expected);
    return HTChooseSaveFile(name, title, path, size) != 0;
}

// Opens the file the user chose for a writer: a device or a pipe straight, any other through
// a new file beside it ("NAME.part", or with a number when that exists), which free puts in
// its place. Null when none can be made.
FILE *OpenChosenFile(FileWriter *me, const char *path) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
        !std::filesystem::is_directory(status))
        return fopen(path, "wb");
    for (int n = 0; n < kPartTries; ++n) {
        std::string part = std::string(path) + ".part";
        if (n) part += std::to_string(n);
        if (FILE *fp = PL_CreateNewFile(part.c_str())) {
            if (HTSACopy(&me->partname, part.c_str())) return fp;
            fclose(fp);
            remove(part.c_str());
            return nullptr;
        }
        if (!std::filesystem::exists(part, ec)) return nullptr;  // not a name clash: give up
    }
    return nullptr;
}

bool Keep(FileWriter *me, HTRequest *request, const char *path) {
    me->request = request;
    return HTSACopy(&me->filename, path) != nullptr;
}

// The temporary file of a viewer: "gtr", the counter and the type's suffix in the temporary
// directory, its extension cut to three characters. Names that exist already are skipped.
FILE *CreateTemporaryFile(HTFormat type, char *path, size_t size) {
    char dir[kPathSize];
    if (!PL_TempDirectory(dir, sizeof dir)) return nullptr;
    for (int tries = 0; tries < kTempTries; ++tries) {
        char name[kPathSize + 1];
        size_t len = HTBoundedFormat(name, sizeof name, "%sgtr%d%s", dir, g_tempCounter++, HTFileSuffix(type));
        if (len >= kPathSize) return nullptr;
        char *base = name;
        for (char *p = name; *p; ++p)
            if (*p == '/' || *p == '\\') base = p + 1;
        if (char *dot = strrchr(base, '.')) {
            if (strlen(dot + 1) > 3) dot[4] = '\0';
        }
        FILE *fp = PL_CreateNewFile(name);
        if (fp) {
            HTBoundedCopy(path, size, name);
            return fp;
        }
        std::error_code ec;
        if (!std::filesystem::exists(name, ec)) return nullptr;  // not a name clash: give up
    }
    return nullptr;
}

// The viewer's command line: the template with each of its first three "%s" replaced by the
// file name, in double quotes unless the template quotes it already.
std::string ViewerCommand(const char *templ, const char *file) {
    std::string command;
    int replaced = 0;
    for (const char *p = templ; *p; ++p) {
        if (replaced < 3 && p[0] == '%' && p[1] == 's') {
            bool quoted = p > templ && p[-1] == '"' && p[2] == '"';
            if (!quoted) command += '"';
            command += file;
            if (!quoted) command += '"';
            ++replaced;
            ++p;
        } else {
            command += *p;
        }
    }
    return command;
}

HTSink *SaveAndExecuteChecked(HTRequest *request, const char *param, HTFormat input) {
    FileWriter *me = NewWriter("SaveAndExecute");
    if (!me) return nullptr;
    char path[kPathSize];
    FILE *fp = nullptr;
    if (gPrefs.useTemporaryFiles) {
        fp = CreateTemporaryFile(input, path, sizeof path);
        if (fp && g_hooks.temp_file) g_hooks.temp_file(path);
    } else {
        if (!AskForFile(me, path, sizeof path)) {
            Release(me);
            return nullptr;
        }
        // A quote in the name could end the quoting of the command line and add arguments.
        if (!strchr(path, '"')) fp = OpenChosenFile(me, path);
    }
    if (!fp) {
        HTAlert("Can't open external document file!");
        Release(me);
        return nullptr;
    }
    Attach(me, fp);
    if (!Keep(me, request, path) ||
        (param && !HTSACopy(&me->end_command, ViewerCommand(param, path).c_str()))) {
        FW_abort(me, 0);
        return nullptr;
    }
    return me;
}

}  // namespace

HTSink *SaveLocally(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    FileWriter *me = NewWriter("SaveLocally");
    if (!me) return nullptr;
    char path[kPathSize];
    if (!AskForFile(me, path, sizeof path)) {
        Release(me);
        return nullptr;
    }
    FILE *fp = OpenChosenFile(me, path);
    if (!fp) {
        HTAlert("Can't open local file to write into.");
        Release(me);
        return nullptr;
    }
    Attach(me, fp);
    if (!Keep(me, request, path)) {
        FW_abort(me, 0);
        return nullptr;
    }
    return me;
}

HTSink *SaveAndExecute(HTRequest *request, const char *param, HTFormat input, HTFormat output, HTSink *target) {
    try {
        return SaveAndExecuteChecked(request, param, input);
    } catch (const std::exception &) {
        ERR_OutOfMemory("SaveAndExecute", "Save and execute");
        return nullptr;
    }
}

int ExecuteCommand(const char *command) {
    if (!command) return -1;
    try {
        // The program is the first word (or the quoted first word); it runs in its own folder.
        std::string program;
        if (command[0] == '"') {
            const char *close = strchr(command + 1, '"');
            program.assign(command + 1, close ? close : command + strlen(command));
        } else {
            program.assign(command, strcspn(command, " \t\r\n"));
        }
        size_t cut = program.find_last_of("/\\");
        std::string directory;
        if (cut != std::string::npos)
            directory = program.substr(0, cut + 1);
        else if (program.size() >= 2 && program[1] == ':')
            directory = program.substr(0, 2);
        int error = 0;
        if (PL_StartProcess(command, directory.c_str(), &error) == 0) return 0;
        char text[64];
        HTBoundedFormat(text, sizeof text, "Could not execute command (error %d): ", error);
        ERR_Report(ERR_ALERT, text, command);
        return -1;
    } catch (const std::exception &) {
        ERR_OutOfMemory("HTFWriter", "ExecuteCommand");
        return -1;
    }
}

HTSink *HTFWriter_new(FILE *fp) {
    if (!fp) return nullptr;
    FileWriter *me = NewWriter("HTFWriter_new");
    if (!me) return nullptr;
    me->fp = fp;
    return me;
}

void HTFWriter_setHooks(const HTFWriter_Hooks *hooks) { g_hooks = hooks ? *hooks : HTFWriter_Hooks{}; }
