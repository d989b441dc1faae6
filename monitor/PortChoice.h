#pragma once
// Which road the sender and the monitor use: serial port index 0..9 as PeloxComm numbers them
// (0 = COM1), or 10 for the TCP/IP connection; and how the dialog's ten radios (COM1 to COM9,
// TCP/IP) stand for them. Pure functions; any thread.
//
// The port index is always 0..8 (a COM radio) or 10 (the TCP/IP radio): COM10 has no radio, so
// it is never chosen, and no index outside 0..9 ever reaches the port table.

#include <array>
#include <functional>

inline constexpr int SERIAL_PORT_COUNT = 10;   // indexes 0..9 are probed
inline constexpr int COM_RADIO_COUNT = 9;      // COM1..COM9
inline constexpr int TCPIP_RADIO = 9;          // the tenth radio of the group
inline constexpr int TCPIP_PORT_INDEX = 10;
inline constexpr int PORT_NOT_AVAILABLE = -1;

// Entry i is i when serial port index i is available, else PORT_NOT_AVAILABLE.
using PortTable = std::array<int, SERIAL_PORT_COUNT>;

struct PortSelection {
    PortTable table{};
    int portIndex = TCPIP_PORT_INDEX;
};

// The start-up choice: the stored index (profile Files/Port) when it is an available COM port
// with a radio, else the first such port, else the TCP/IP road. isAvailable(i) probes index i.
PortSelection ChoosePort(int storedIndex, const std::function<bool(int)>& isAvailable);

inline bool IsSerialIndex(int portIndex) { return portIndex >= 0 && portIndex < SERIAL_PORT_COUNT; }

// The radio standing for a port index: 0..8 for COM1..COM9, TCPIP_RADIO for the TCP/IP road,
// -1 for an index without a radio.
int RadioOfPortIndex(int portIndex);
// The port index a radio stands for; -1 for a position that is no radio.
int PortIndexOfRadio(int radio);
