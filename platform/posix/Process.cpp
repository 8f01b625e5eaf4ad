// Process.cpp — viewers start with posix_spawn from an argument vector; no shell is involved.
// Children are never waited for, so those that have ended are reaped on the next start.
#include "Process.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

extern char **environ;

namespace {

std::vector<pid_t> g_children;

void ReapEnded() {
    for (size_t i = 0; i < g_children.size();) {
        if (waitpid(g_children[i], nullptr, WNOHANG) != 0) {
            g_children.erase(g_children.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

// Splits a command line at blanks; double quotes group blanks into an argument and are dropped.
std::vector<std::string> SplitArguments(const char *line) {
    std::vector<std::string> args;
    const char *p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string arg;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                arg += *p;
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace

int PL_StartProcess(const char *command_line, const char *directory, int *error) {
    int dummy;
    if (!error) error = &dummy;
    ReapEnded();
    std::vector<std::string> args;
    try {
        args = SplitArguments(command_line ? command_line : "");
        if (args.empty() || args[0].empty()) {
            *error = ENOENT;
            return -1;
        }
        // The program is found before the change of directory, as the platform's own start does.
        std::string program = args[0];
        if (program.find('/') != std::string::npos && program[0] != '/') {
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd)) program = std::string(cwd) + "/" + program;
        }
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (directory && *directory) posix_spawn_file_actions_addchdir_np(&actions, directory);
        pid_t pid = 0;
        int rc = strchr(argv[0], '/') ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                                      : posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            *error = rc;
            return -1;
        }
        g_children.push_back(pid);
        return 0;
    } catch (const std::exception &) {
        *error = ENOMEM;
        return -1;
    }
}
