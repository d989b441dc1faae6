// The C interface: the eleven exports, each a thin call into its SerialPort. No exception
// leaves the library; a null handle gives 0.

#include "serial/include/PeloxComm.h"

#include "serial/SerialPort.h"

#include <new>

namespace {

// Undoes the cast made in CreatePPort, so the handle must come from there and not be deleted yet;
// null stays null for the callers to test.
serial::SerialPort* Port(PeloxPort* handle)
{
    return reinterpret_cast<serial::SerialPort*>(handle);
}

} // namespace

extern "C" {

int32_t IsPortAvailable(int32_t portIndex)
{
    try {
        return serial::SerialPort::IsPortAvailable(portIndex) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

PeloxPort* CreatePPort(void)
{
    try {
        auto link = serial::MakeDeviceLink();
        if (!link) return nullptr;
        // If this allocation fails, the device is still freed by its unique_ptr and the caller
        // gets null.
        auto* port = new (std::nothrow) serial::SerialPort(std::move(link));
        return reinterpret_cast<PeloxPort*>(port);
    } catch (...) {
        return nullptr;
    }
}

int32_t DeletePPort(PeloxPort* handle)
{
    serial::SerialPort* port = Port(handle);
    if (!port) return 0;
    // The destructor closes the port, which joins the reader thread, so no other thread may still
    // be using the handle.
    delete port;
    return 1;
}

// On return count is the reply's length, which can be above 0 although the result is 0: a frame
// with a bad checksum is copied too. No capacity is passed for reply, so it must have room for
// kReceiveHoldLimit bytes.
int32_t ReadWritePComm(PeloxPort* handle, const uint8_t* request, uint8_t* reply, uint16_t* count)
{
    serial::SerialPort* port = Port(handle);
    if (!port || !count) return 0;
    if (!request && *count > 0) {
        *count = 0;
        return 0;
    }
    const std::uint32_t status = port->Transact(request, reply, *count);
    // Without a reply buffer no reply is taken, however soon one comes: the reader may have
    // parsed it before the status word is read.
    return reply && (status & SP_FRAME_OK) ? 1 : 0;
}

int32_t OpenPComm(PeloxPort* handle, int32_t portIndex)
{
    serial::SerialPort* port = Port(handle);
    if (!port) return 0;
    return port->Open(portIndex) ? 1 : 0;
}

int32_t ClosePComm(PeloxPort* handle)
{
    serial::SerialPort* port = Port(handle);
    if (!port) return 0;
    return port->Close() ? 1 : 0;
}

uint32_t GetPCommStatus(PeloxPort* handle)
{
    serial::SerialPort* port = Port(handle);
    return port ? port->Status() : 0;
}

int32_t ConfigPComm(PeloxPort* handle, int32_t baud)
{
    serial::SerialPort* port = Port(handle);
    if (!port) return 0;
    // Parity 0 means none, so this call also undoes a parity set earlier through
    // ConfigPCommParity.
    port->Configure(baud, 0);
    return 1;
}

// Call it after OpenPComm, because opening sets framed mode again.
int32_t SetCommType(PeloxPort* handle, int32_t commType)
{
    serial::SerialPort* port = Port(handle);
    if (!port) return 0;
    port->SetCommType(commType);
    return 1;
}

int32_t ConfigPCommParity(PeloxPort* handle, int32_t baud, int32_t parity)
{
    serial::SerialPort* port = Port(handle);
    if (!port) return 0;
    port->Configure(baud, parity);
    // 1 means only that the handle was not null; a closed port ignores the settings.
    return 1;
}

// A null buffer is accepted with a count of 0, but that is no peek: the held bytes are dropped and
// their number is returned in count.
int32_t ReadPComm(PeloxPort* handle, uint8_t* buffer, uint16_t* count)
{
    serial::SerialPort* port = Port(handle);
    if (!port || !count) return 0;
    if (!buffer && *count > 0) {
        *count = 0;
        return 0;
    }
    return port->Read(buffer, *count) ? 1 : 0;
}

} // extern "C"
