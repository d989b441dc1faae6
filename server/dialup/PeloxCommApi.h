#pragma once
// The serial-link library's functions that the GSM channels use, as a table of virtual calls,
// so that unit tests can script the modem's side without a port. LibraryPeloxComm calls
// libPeloxComm. Every call has the library's own contract (serial/include/PeloxComm.h): results
// 1/0, counts through the 16-bit word, a null port gives 0; each one returns within the
// library's time-outs (a transaction waits at most 5000 ms to write and 3500 ms for a reply).
// Called on the link thread (CreatePPort and DeletePPort at engine start and end).

#include "serial/include/PeloxComm.h"

#include <cstdint>

class PeloxCommApi {
public:
    virtual ~PeloxCommApi() = default;
    virtual PeloxPort* CreatePPort() = 0;
    virtual std::int32_t DeletePPort(PeloxPort* port) = 0;
    virtual std::int32_t OpenPComm(PeloxPort* port, std::int32_t portIndex) = 0;
    virtual std::int32_t ClosePComm(PeloxPort* port) = 0;
    virtual std::int32_t SetCommType(PeloxPort* port, std::int32_t commType) = 0;
    virtual std::int32_t ReadWritePComm(PeloxPort* port, const std::uint8_t* request, std::uint8_t* reply,
                                        std::uint16_t* count) = 0;
    virtual std::int32_t ReadPComm(PeloxPort* port, std::uint8_t* buffer, std::uint16_t* count) = 0;
};

// The functions of libPeloxComm.
class LibraryPeloxComm final : public PeloxCommApi {
public:
    PeloxPort* CreatePPort() override;
    std::int32_t DeletePPort(PeloxPort* port) override;
    std::int32_t OpenPComm(PeloxPort* port, std::int32_t portIndex) override;
    std::int32_t ClosePComm(PeloxPort* port) override;
    std::int32_t SetCommType(PeloxPort* port, std::int32_t commType) override;
    std::int32_t ReadWritePComm(PeloxPort* port, const std::uint8_t* request, std::uint8_t* reply,
                                std::uint16_t* count) override;
    std::int32_t ReadPComm(PeloxPort* port, std::uint8_t* buffer, std::uint16_t* count) override;
};
