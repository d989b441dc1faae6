/*
 * Probes the serial ports, picks the one to start with and maps port indexes to radios and back.
 */
#include "monitor/PortChoice.h"

namespace {

bool HasRadio(int portIndex)
{
    return portIndex >= 0 && portIndex < COM_RADIO_COUNT;
}

} // namespace

PortSelection ChoosePort(int storedIndex, const std::function<bool(int)>& isAvailable)
{
    PortSelection s;
    int index = storedIndex;
    int firstAvailable = TCPIP_PORT_INDEX;
    for (int i = 0; i < SERIAL_PORT_COUNT; ++i) {
        s.table[i] = isAvailable(i) ? i : PORT_NOT_AVAILABLE;
        if (s.table[i] == PORT_NOT_AVAILABLE || !HasRadio(i)) continue;
        if (firstAvailable == TCPIP_PORT_INDEX) firstAvailable = i;
        if (index < 0) index = i;
    }
    // HasRadio goes first, so an index such as 10 never reaches the table. With 3 stored and only
    // 1 and 4 available, the choice falls to 1.
    if (!HasRadio(index) || s.table[index] == PORT_NOT_AVAILABLE) index = firstAvailable;
    s.portIndex = index;
    return s;
}

int RadioOfPortIndex(int portIndex)
{
    if (HasRadio(portIndex)) return portIndex;
    // Index 10 pairs with radio 9; index 9 has no radio.
    if (portIndex == TCPIP_PORT_INDEX) return TCPIP_RADIO;
    return -1;
}

int PortIndexOfRadio(int radio)
{
    if (HasRadio(radio)) return radio;
    if (radio == TCPIP_RADIO) return TCPIP_PORT_INDEX;
    return -1;
}
