#pragma once
// The system's modems: the stand-in for the registry's modem device class. One file for all
// of the system's programs, $XDG_CONFIG_HOME/PELOX/modems.ini (docs/MODEMS.md), with one
// section per modem entry, named by its four-digit entry number as in the registry
// ("[0000]" to "[0009]"), holding the registry's values of the same names:
//   Model=<the modem's model name>      AttachedTo=<its serial port, "COM3">
// Read on the user-interface thread; every read sees the file as it is now.

#include "platform/Profile.h"

#include <string>
#include <vector>

inline constexpr char MODEM_LIST_PROGRAM[] = "modems";   // the file's name without ".ini"
inline constexpr int MODEM_ENTRIES = 10;                 // entries 0000 to 0009; later ones are never read

struct ModemEntry {
    int number = 0;           // 0..9
    std::string model;        // "Model"; empty when missing
    std::string attachedTo;   // "AttachedTo"; empty when missing
};

// "0000" .. "0009".
std::string ModemEntryName(int number);
// The profile of the modem list file.
platform::Profile ModemListProfile();
// Entries 0 to 9 that hold a model or a port, in entry order.
std::vector<ModemEntry> ReadModemList(const platform::Profile& list);
