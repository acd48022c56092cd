// The end of a grading asked for by a signal (SIGTERM, SIGINT, SIGHUP): every
// sandboxed run under way is killed at once, no new one starts, and the
// grading ends with what it has, written as far as it can be. A second such
// signal ends the checker at once; its runs end with it, as they do when it
// is killed (SIGKILL), since each is bound to die with its parent.
#pragma once

namespace checker {

// Installs the handlers, once; later calls do nothing.
void stopOnSignals();

// The signal that asked the checker to stop; 0 while none did.
int stopSignal();

}  // namespace checker
