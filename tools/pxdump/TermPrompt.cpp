// TermPrompt.cpp — the library's user-interface hooks on the terminal.

#include "TermPrompt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Console.h"
#include "HTAccess.h"

namespace {

void Alert(const char *text) {
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
}

int Confirm(const char *text) {
    std::string question = std::string(text) + " [y/n] ";
    for (int tries = 0; tries < 3; ++tries) {
        char *answer = PL_ConsoleReadLine(question.c_str(), 0);
        if (!answer) return 0;
        char first = answer[0];
        free(answer);
        if (first == 'y' || first == 'Y') return 1;
        if (first == 'n' || first == 'N') return 0;
    }
    return 0;
}

char *Prompt(const char *message, const char *deflt) {
    std::string question = message;
    if (deflt && *deflt) question += std::string(" [") + deflt + "]";
    question += ": ";
    char *answer = PL_ConsoleReadLine(question.c_str(), 0);
    if (answer && !*answer && deflt && *deflt) {
        free(answer);
        size_t size = strlen(deflt) + 1;
        answer = static_cast<char *>(malloc(size));
        if (answer) memcpy(answer, deflt, size);
    }
    return answer;
}

char *PromptPassword(const char *message) { return PL_ConsoleReadLine(message, 1); }

}  // namespace

HTUserInterface TermPrompt_Hooks(void) {
    HTUserInterface ui = HTUserInterface_defaults();
    ui.alert = Alert;
    ui.confirm = Confirm;
    ui.prompt = Prompt;
    ui.prompt_password = PromptPassword;
    return ui;
}
