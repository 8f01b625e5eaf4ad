// ErrRecorder.h — collects the texts of the failure messages reported while it lives.
#pragma once

#include <string>
#include <vector>

#include "ERR.h"

class ErrRecorder {
  public:
    ErrRecorder() : previous_(ERR_SetBoxHook(Record)) { texts().clear(); }
    ~ErrRecorder() { ERR_SetBoxHook(previous_); }
    ErrRecorder(const ErrRecorder &) = delete;
    ErrRecorder &operator=(const ErrRecorder &) = delete;

    // The texts shown so far, oldest first.
    static std::vector<std::string> &texts() {
        static std::vector<std::string> shown;
        return shown;
    }

  private:
    static void Record(const ERR_Box *box) { texts().push_back(box->text); }
    ERR_BoxHook previous_;
};
