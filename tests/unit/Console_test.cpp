// Terminal questions: a password typed on a real terminal (a pseudo-terminal here) is read
// but never echoed, and the terminal's echo is back on afterwards; a plain answer is echoed.
#include "Console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Standard input replaced by the slave side of a pseudo-terminal for the scope.
class TerminalInput {
  public:
    TerminalInput() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        fflush(stdin);
        saved_ = dup(STDIN_FILENO);
        dup2(slave_, STDIN_FILENO);
        clearerr(stdin);
    }
    ~TerminalInput() {
        if (saved_ >= 0) {
            dup2(saved_, STDIN_FILENO);
            close(saved_);
        }
        clearerr(stdin);
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return master_ >= 0 && saved_ >= 0; }
    void type(const std::string &keys) { ASSERT_EQ(ssize_t(keys.size()), write(master_, keys.data(), keys.size())); }
    // What the terminal shows: everything written back to the master side so far.
    std::string shown() {
        std::string out;
        char buf[256];
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, 100) > 0) {
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }
    bool echoOn() {
        termios t;
        return tcgetattr(STDIN_FILENO, &t) == 0 && (t.c_lflag & ECHO);
    }

  private:
    int master_ = -1, slave_ = -1, saved_ = -1;
};

}  // namespace

TEST(Console, PasswordsAreReadWithoutEcho) {
    TerminalInput tty;
    ASSERT_TRUE(tty.ok());
    ASSERT_TRUE(tty.echoOn());
    // Typed once the question is asked, as a user would: echo must be off by then.
    std::thread user([&tty] {
        for (int i = 0; i < 200 && tty.echoOn(); ++i) usleep(5000);
        tty.type("open sesame\n");
    });
    char *password = PL_ConsoleReadLine("Password: ", 1);
    user.join();
    ASSERT_NE(nullptr, password);
    EXPECT_STREQ("open sesame", password);
    free(password);
    EXPECT_EQ(std::string::npos, tty.shown().find("sesame"));
    EXPECT_TRUE(tty.echoOn());

    tty.type("alice\n");
    char *name = PL_ConsoleReadLine("User: ", 0);
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("alice", name);
    free(name);
    EXPECT_NE(std::string::npos, tty.shown().find("alice"));
}
