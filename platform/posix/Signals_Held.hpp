// Signals held out for the life of a scope, and let in again (any that arrived meanwhile are
// delivered then) when it ends. For the host layer's own sources only.
#pragma once

#include <csignal>
#include <initializer_list>
#include <pthread.h>

namespace platform {

class Signals_Held {
  public:
    explicit Signals_Held(std::initializer_list<int> signal_numbers) {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal_number : signal_numbers)
            sigaddset(&held, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &held, &outside_);
    }
    ~Signals_Held() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }
    Signals_Held(const Signals_Held&) = delete;
    Signals_Held& operator=(const Signals_Held&) = delete;

    // The mask from before: what a wait that should let them in (ppoll) may use.
    const sigset_t* Outside() const { return &outside_; }

  private:
    sigset_t outside_;
};

} // namespace platform
