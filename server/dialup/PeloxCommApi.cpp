/*
 * Forwards each call, arguments and result unchanged, to the global library function of the same
 * name. The object keeps no state, so the caller holds the port pointer between calls.
 */
#include "server/dialup/PeloxCommApi.h"

PeloxPort* LibraryPeloxComm::CreatePPort()
{
    // The leading :: is needed: without it the name finds this member first and the call recurses
    // endlessly.
    return ::CreatePPort();
}

std::int32_t LibraryPeloxComm::DeletePPort(PeloxPort* port)
{
    return ::DeletePPort(port);
}

std::int32_t LibraryPeloxComm::OpenPComm(PeloxPort* port, std::int32_t portIndex)
{
    return ::OpenPComm(port, portIndex);
}

std::int32_t LibraryPeloxComm::ClosePComm(PeloxPort* port)
{
    return ::ClosePComm(port);
}

std::int32_t LibraryPeloxComm::SetCommType(PeloxPort* port, std::int32_t commType)
{
    return ::SetCommType(port, commType);
}

std::int32_t LibraryPeloxComm::ReadWritePComm(PeloxPort* port, const std::uint8_t* request, std::uint8_t* reply,
                                              std::uint16_t* count)
{
    return ::ReadWritePComm(port, request, reply, count);
}

std::int32_t LibraryPeloxComm::ReadPComm(PeloxPort* port, std::uint8_t* buffer, std::uint16_t* count)
{
    return ::ReadPComm(port, buffer, count);
}
