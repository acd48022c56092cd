// A signal's name, as the reports and the checker's own messages give it.
#pragma once

#include <string>

namespace checker {

// "SIGSEGV", "SIGTERM", ...; "signal N" for one this table does not know.
std::string signalName(int signal);

// The name and what it means: "SIGSEGV (segmentation fault)"; the name alone
// where no meaning is known.
std::string signalNameAndMeaning(int signal);

}  // namespace checker
