#pragma once
// The twenty library functions Kestrin calls, bound by name at start-up: eleven of PeloxComm
// and nine of PeloxSocket, in the order of the binding table. This table is the seam between
// Kestrin's logic and the two libraries: the program fills it from the loaded libraries
// (KestrinLibraries), tests fill it with fakes. Every entry is set when the table is in use.

#include "monitor/socket/PeloxSocket.h"
#include "serial/include/PeloxComm.h"

#include <cstdint>

struct KestrinApi {
    // PeloxComm
    int32_t (*IsPortAvailable)(int32_t portIndex) = nullptr;
    PeloxPort* (*CreatePPort)() = nullptr;
    int32_t (*DeletePPort)(PeloxPort* port) = nullptr;
    int32_t (*ReadWritePComm)(PeloxPort* port, const uint8_t* request, uint8_t* reply, uint16_t* count) = nullptr;
    int32_t (*OpenPComm)(PeloxPort* port, int32_t portIndex) = nullptr;
    int32_t (*ClosePComm)(PeloxPort* port) = nullptr;
    uint32_t (*GetPCommStatus)(PeloxPort* port) = nullptr;       // bound, not called
    int32_t (*ConfigPComm)(PeloxPort* port, int32_t baud) = nullptr;  // bound, not called
    int32_t (*SetCommType)(PeloxPort* port, int32_t commType) = nullptr;
    int32_t (*ConfigPCommParity)(PeloxPort* port, int32_t baud, int32_t parity) = nullptr;
    int32_t (*ReadPComm)(PeloxPort* port, uint8_t* buffer, uint16_t* count) = nullptr;
    // PeloxSocket
    int32_t (*PSocketStartup)() = nullptr;
    int32_t (*PSocketCleanup)() = nullptr;
    PeloxSocket* (*CreatePSocket)() = nullptr;
    int32_t (*DeletePSocket)(PeloxSocket* socket) = nullptr;
    int32_t (*ConnectPSocket)(PeloxSocket* socket, uint32_t address, int32_t port) = nullptr;
    int32_t (*DisconnectPSocket)(PeloxSocket* socket) = nullptr;
    uint32_t (*GetPSocketStatus)(PeloxSocket* socket) = nullptr;   // bound, not called
    int32_t (*ReadWritePSocket)(PeloxSocket* socket, const uint8_t* request, uint8_t* reply,
                                uint16_t* count) = nullptr;
    int32_t (*SetPSocketType)(PeloxSocket* socket, int32_t type) = nullptr;   // bound, not called

    // True when all twenty entries are set.
    bool Complete() const;
};
