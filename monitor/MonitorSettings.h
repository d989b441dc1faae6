#pragma once
// What monitoring is started with: the speed and parity boxes, the "Pelox Mode" check box, QRV
// mode and the data folder. Pure; any thread.

#include <array>
#include <string>
#include <string_view>

inline constexpr std::array<int, 6> MONITOR_BAUD_RATES{2400, 4800, 9600, 19200, 38400, 57600};
inline constexpr int MONITOR_DEFAULT_BAUD = 9600;
// Parity values 0, 1, 2 of ConfigPCommParity.
inline constexpr std::array<const char*, 3> MONITOR_PARITY_NAMES{"None", "Even", "Odd"};
inline constexpr int MONITOR_DEFAULT_PARITY = 0;

// The baud rate a box text names: one of MONITOR_BAUD_RATES, else MONITOR_DEFAULT_BAUD (a
// typed text that names no entry).
int BaudOfText(std::string_view text);
// The parity a box text names ("None", "Even", "Odd", without case), else
// MONITOR_DEFAULT_PARITY.
int ParityOfText(std::string_view text);

struct MonitorSettings {
    bool qrvMode = false;     // gateway: records into the message files, not the log
    bool peloxMode = false;   // framed reading ("Pelox Mode" checked), else raw
    int baud = MONITOR_DEFAULT_BAUD;
    int parity = MONITOR_DEFAULT_PARITY;
    std::string dataFolder;   // QRV mode: folder of the message and state files
};
