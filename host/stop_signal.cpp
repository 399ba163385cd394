/*
 * The handler only records the signal's number, which ordinary code polls and later uses to end
 * the process.
 */
#include "host/stop_signal.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace host {

namespace {

volatile std::sig_atomic_t caught = 0;

extern "C" void onStopSignal(int signal) {
    caught = signal;
}

}  // namespace

void catchStopSignals() {
    // Zeroed flags leave out SA_RESTART, so a waiting read fails with EINTR.
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(s, &action, nullptr);
}

int stopSignal() {
    return caught;
}

void endByStopSignal() {
    const int signal = caught;
    if (signal == 0) return;
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    // Were the signal still blocked, raise would leave it pending and return.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

}  // namespace host
