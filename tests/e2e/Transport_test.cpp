// The built gate losing its caller at the question: on a pseudo-terminal and on a socket, the
// way a BBS hands over a telnet connection. It must end at once, through its own report, with
// the record untouched and nothing left running.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/Test_Support.hpp"

namespace {

using test_support::Escaped;
using test_support::Pty_Session;
using test_support::Temp_Dir;

using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

const std::string Question = "Are you willing to pay the cost to enter this door? (Y/N) [N]: ";
const std::string Report = "Exception never handled: end_error\r\n";

std::string User_Record(std::int32_t balance) {
    return test_support::User_Record_Bytes(static_cast<std::uint32_t>(balance));
}

bool Gone(int pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST(Hang_Up, a_terminal_closed_at_the_question_ends_the_gate_through_its_report) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", User_Record(500));
    Pty_Session session(TOLLVANE_BINARY, {}, dir.Path());
    ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Screen());
    ASSERT_TRUE(session.Wait_Key_Mode());
    session.Hang_Up();
    // The report cannot reach a terminal that has gone, but its exit status shows: 0, where
    // SIGHUP's default action would have killed the gate.
    EXPECT_EQ(session.Wait(5), 0);
    EXPECT_TRUE(Gone(session.Pid()));
    EXPECT_TRUE(dir.Read("UserRec.Bin") == User_Record(500));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
}

// The gate with one end of a socket pair as standard input and output, standard error kept
// apart. Its children start with SIGPIPE at its default, so only the gate can ignore it.
class Socket_Session {
  public:
    Socket_Session(const std::string& program, const std::string& cwd) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
            throw std::runtime_error("socketpair failed");
        errors_ = std::tmpfile();
        if (errors_ == nullptr) throw std::runtime_error("tmpfile failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 0);
            ::dup2(fds[1], 1);
            ::dup2(::fileno(errors_), 2);
            ::close(fds[0]);
            ::close(fds[1]);
            for (int signal_number : {SIGPIPE, SIGINT, SIGTERM, SIGHUP})
                std::signal(signal_number, SIG_DFL);
            if (::chdir(cwd.c_str()) != 0) ::_exit(126);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        ours_ = fds[0];
    }
    ~Socket_Session() {
        if (!reaped_ && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        Close();
        std::fclose(errors_);
    }
    Socket_Session(const Socket_Session&) = delete;
    Socket_Session& operator=(const Socket_Session&) = delete;

    // Reads until text has arrived; with peek, leaves everything unread in the socket.
    bool Expect(const std::string& text, bool peek = false) {
        const auto start = Clock::now();
        while (received_.find(text) == std::string::npos) {
            if (Clock::now() - start > std::chrono::seconds(10)) return false;
            pollfd ready{ours_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(ours_, buffer, sizeof buffer, peek ? MSG_PEEK : 0);
            if (n <= 0) return false;
            if (peek) {
                received_.assign(buffer, static_cast<std::size_t>(n));
                if (received_.find(text) == std::string::npos)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            } else {
                received_.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }
    void Send(const std::string& bytes) {
        if (::send(ours_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("socket send failed");
    }
    void Shut_Write() { ::shutdown(ours_, SHUT_WR); }
    void Close() {
        if (ours_ >= 0) ::close(ours_);
        ours_ = -1;
    }
    // Waits for the gate to end: its exit status, or -1 when a signal ended it or time ran out.
    int Wait(double timeout = 10) {
        const auto start = Clock::now();
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::duration<double>(Clock::now() - start).count() > timeout) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    int Signal() const { return signal_; }
    int Pid() const { return pid_; }
    const std::string& Received() const { return received_; }
    std::string Errors() const {
        std::string text;
        std::rewind(errors_);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, errors_)) > 0)
            text.append(buffer, n);
        return text;
    }

  private:
    int pid_ = -1;
    int ours_ = -1;
    bool reaped_ = false;
    int signal_ = 0;
    std::FILE* errors_ = nullptr;
    std::string received_;
};

TEST(Hang_Up, a_socket_half_closed_at_the_question_gets_the_report) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", User_Record(500));
    Socket_Session session(TOLLVANE_BINARY, dir.Path());
    ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Received());
    session.Shut_Write(); // no more input, but the caller still listens
    EXPECT_TRUE(session.Expect(Question + Report)) << Escaped(session.Received());
    EXPECT_EQ(session.Wait(), 0);
    EXPECT_EQ(session.Errors(), "");
    EXPECT_TRUE(dir.Read("UserRec.Bin") == User_Record(500));
}

TEST(Hang_Up, a_socket_closed_at_the_question_ends_with_the_reports_status_not_a_signal) {
    // Closed after everything was read, the gate's read returns 0; closed with its output
    // still unread, the gate's read fails with ECONNRESET. Either way the report then meets a
    // connection that has gone.
    for (const bool leave_unread : {false, true}) {
        SCOPED_TRACE(leave_unread ? "reset" : "closed");
        Temp_Dir dir;
        dir.Write("UserRec.Bin", User_Record(500));
        Socket_Session session(TOLLVANE_BINARY, dir.Path());
        ASSERT_TRUE(session.Expect(Question, leave_unread)) << Escaped(session.Received());
        session.Close();
        EXPECT_EQ(session.Wait(), 0);
        EXPECT_EQ(session.Signal(), 0) << strsignal(session.Signal());
        EXPECT_TRUE(Gone(session.Pid()));
        EXPECT_EQ(session.Errors(), "");
        EXPECT_TRUE(dir.Read("UserRec.Bin") == User_Record(500));
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"UserRec.Bin"});
    }
}

TEST(Telnet_Socket, negotiation_around_the_answer_pays_and_nothing_is_answered_back) {
    Temp_Dir dir;
    dir.Write("UserRec.Bin", User_Record(500));
    Socket_Session session(TOLLVANE_BINARY, dir.Path());
    ASSERT_TRUE(session.Expect(Question)) << Escaped(session.Received());
    // What a client sends as it starts, then the answer with LINEMODE offered in its middle.
    const std::string typed = "\xff\xfb\x18\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"
                              "y\xff\xfb\x22\r\n"s;
    session.Send(typed);
    EXPECT_EQ(session.Wait(), 0);
    ASSERT_TRUE(session.Expect(Question + "y\r\n\r")) << Escaped(session.Received());
    const std::string after = session.Received().substr(session.Received().find(Question));
    EXPECT_EQ(Escaped(after), Escaped(Question + "y\r\n\r"));
    EXPECT_EQ(session.Received().find('\xff'), std::string::npos);
    EXPECT_TRUE(dir.Read("UserRec.Bin") == User_Record(499));
}

} // namespace
