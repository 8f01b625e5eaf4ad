// ProgressDriver.h — drives the progress routine for tests of the sinks that report to it: a
// clock that moves a set step at every reading, a pump that counts its calls and can report a
// cancel. Ends any busy state on both sides of its life, so tests never leak one.
#pragma once

#include <cstdint>

#include "../common/TestFrontEnd.h"
#include "WAIT.h"

class ProgressDriver {
  public:
    explicit ProgressDriver(uint32_t step_ms) {
        WAIT_AfterMessage();
        step() = step_ms;
        pumps() = 0;
        cancel() = 0;
        previous_hooks_ = FrontEnd_current()->progress;
        TestFrontEnd_change([](FrontEnd &t) {
            t.progress = WAIT_Hooks{};
            t.progress.pump = [] {
                ++pumps();
                return cancel();
            };
        });
        previous_clock_ = WAIT_SetClock([] { return now() += step(); });
    }
    ~ProgressDriver() {
        WAIT_AfterMessage();
        const WAIT_Hooks previous = previous_hooks_;
        TestFrontEnd_change([previous](FrontEnd &t) { t.progress = previous; });
        WAIT_SetClock(previous_clock_);
    }
    ProgressDriver(const ProgressDriver &) = delete;
    ProgressDriver &operator=(const ProgressDriver &) = delete;

    static int &pumps() {
        static int n;
        return n;
    }
    // Nonzero: every pump from now on sees the user cancel.
    static int &cancel() {
        static int c;
        return c;
    }

  private:
    static uint32_t &step() {
        static uint32_t s;
        return s;
    }
    static uint32_t &now() {
        static uint32_t t = 1000;
        return t;
    }
    WAIT_Hooks previous_hooks_{};
    WAIT_ClockFn previous_clock_ = nullptr;
};
