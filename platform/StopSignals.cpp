/*
 * Turns the first SIGTERM or SIGINT into a number that can be polled and a byte that wakes whoever
 * waits on the pipe. Received is never cleared, so draining the pipe does not forget the request.
 */
#include "platform/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

volatile sig_atomic_t Received = 0;
volatile sig_atomic_t Installed = 0;
int Pipe[2] = {-1, -1};

// Only async-signal-safe calls: the note, one write, and for a second
// request the default action again and the signal once more.
void OnStopSignal(int Signal) {
  if (Received != 0) {
    // The signal is blocked while its handler runs, so the raised one stays pending and ends the
    // process on return.
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
    return;
  }
  Received = Signal;
  const int Saved = errno;
  if (Pipe[1] >= 0) {
    const char Byte = 1;
    const ssize_t W = ::write(Pipe[1], &Byte, 1);
    (void)W;
  }
  errno = Saved;
}

}  // namespace

void InstallStopSignals() {
  if (Installed != 0) return;
  Installed = 1;
  // Made before the handlers are set; non-blocking, so a full pipe cannot stall the handler and
  // draining ends once it is empty.
  if (::pipe2(Pipe, O_NONBLOCK | O_CLOEXEC) != 0) Pipe[0] = Pipe[1] = -1;
  struct sigaction A {};
  A.sa_handler = OnStopSignal;
  sigemptyset(&A.sa_mask);
  A.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &A, nullptr);
  sigaction(SIGINT, &A, nullptr);
}

int StopSignalReceived() { return Received; }

int StopSignalPipe() { return Pipe[0]; }

void DrainStopSignalPipe() {
  if (Pipe[0] < 0) return;
  char Buffer[16];
  while (::read(Pipe[0], Buffer, sizeof Buffer) > 0) {
  }
}

const char* StopSignalName(int Signal) {
  switch (Signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "?";
  }
}

void EndByStopSignal(int Signal) {
  struct sigaction A {};
  A.sa_handler = SIG_DFL;
  sigemptyset(&A.sa_mask);
  sigaction(Signal, &A, nullptr);
  sigset_t Set;
  sigemptyset(&Set);
  sigaddset(&Set, Signal);
  // While blocked, the raised signal would only stay pending.
  sigprocmask(SIG_UNBLOCK, &Set, nullptr);
  std::raise(Signal);
}
