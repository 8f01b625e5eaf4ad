// ErrRecorder.h — collects the texts of the failure messages reported while it lives.
#pragma once

#include <string>
#include <vector>

#include "../common/TestFrontEnd.h"
#include "ERR.h"

class ErrRecorder {
  public:
    ErrRecorder() : previous_(FrontEnd_current()->errors) {
        texts().clear();
        TestFrontEnd_change([](FrontEnd &t) { t.errors.showBox = Record; });
    }
    ~ErrRecorder() {
        const ERR_Hooks previous = previous_;
        TestFrontEnd_change([previous](FrontEnd &t) { t.errors = previous; });
    }
    ErrRecorder(const ErrRecorder &) = delete;
    ErrRecorder &operator=(const ErrRecorder &) = delete;

    // The texts shown so far, oldest first.
    static std::vector<std::string> &texts() {
        static std::vector<std::string> shown;
        return shown;
    }

  private:
    static void Record(const ERR_Box *box) { texts().push_back(box->text); }
    ERR_Hooks previous_;
};
