// Requests from outside to end the program: SIGTERM (a service manager, kill,
// timeout) and SIGINT (Ctrl-C). The handler only notes the first signal and
// writes a byte into a pipe, which is all a signal handler may safely do;
// the program polls the note where it can stop cleanly (after a step of a
// run) and a window program hears the pipe in its event loop. A second
// request while the first is being honoured ends the program at once.
#pragma once

// Installs the handler of both signals (once; later calls do nothing).
void InstallStopSignals();
// The signal received since installation (SIGTERM or SIGINT), 0 for none.
int StopSignalReceived();
// The read end of the pipe that the handler writes a byte into (-1 before
// the installation); non-blocking.
int StopSignalPipe();
// Empties the pipe (after it was heard).
void DrainStopSignalPipe();
// "SIGTERM", "SIGINT", or the number.
const char* StopSignalName(int Signal);
// Ends the process by Signal with its default action, so that the caller
// (a shell, a service manager) sees how the program ended; returns only
// when the signal does not end the process.
void EndByStopSignal(int Signal);
