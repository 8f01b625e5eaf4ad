// Process.cpp — viewers start with CreateProcessA, shown normally, never waited for.
#include "Process.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// Launches a command line as a separate process and returns 0, or -1 with a system error code in
// *error, which success leaves untouched. A null or empty directory lets the child inherit the
// current one.
int PL_StartProcess(const char *command_line, const char *directory, int *error) {
    int dummy;
    if (!error) error = &dummy;
    if (!command_line || !*command_line) {
        *error = ERROR_FILE_NOT_FOUND;
        return -1;
    }
    // CreateProcessA may write into the command line, so it gets a copy.
    std::vector<char> line;
    try {
        line.assign(command_line, command_line + strlen(command_line) + 1);
    } catch (const std::exception &) {
        *error = ERROR_NOT_ENOUGH_MEMORY;
        return -1;
    }
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION info;
    memset(&info, 0, sizeof info);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory && *directory ? directory : nullptr, &startup, &info)) {
        *error = static_cast<int>(GetLastError());
        return -1;
    }
    // A successful start hands both handles to this process. Closing them does not end the child;
    // keeping them would leak two handles per launch.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return 0;
}
