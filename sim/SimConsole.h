#pragma once
// pelox-sim's stdin protocol: one command a line, so a test or an operator can feed events
// and switch faults while the simulator runs.
//
//   event A [hex bytes]          queue an event on door controller A ("N" or "N/S"); the bytes
//                                are the poll reply data after DID and code ("01 1F 1E" or
//                                "011F1E"), at most 251; without bytes a realistic event at `now`
//   fault N KIND [times] [gap]   the fault of line node N: none, silence, badxor, badsum, extra,
//                                slow, wrongcode; times 1.. (default: until switched off);
//                                gap in milliseconds for slow (default 50, at most 60000)
//   pending A                    how many events A still stores
//
// Answers: "ok", "ok <number>" (event: the events now stored; pending: the count) or
// "error: <reason>". Blank lines and lines starting with '#' get no answer.

#include "platform/Clock.h"
#include "sim/SimInstallation.h"

#include <string>
#include <string_view>

// Runs one command line (without its line end); returns the answer line, empty for none.
// Called on the thread that reads the commands.
std::string RunSimCommand(SimInstallation& sim, std::string_view line, const platform::LocalTime& now);
