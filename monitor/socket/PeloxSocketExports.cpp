// The C interface of libPeloxSocket.so: the nine entry points, each a thin call into its
// PSocket. No exception leaves the library; a null handle gives 0.

#include "monitor/socket/PeloxSocket.h"

#include "monitor/socket/PSocket.h"

#include <new>

namespace {

psocket::PSocket* Object(PeloxSocket* handle)
{
    return reinterpret_cast<psocket::PSocket*>(handle);
}

} // namespace

extern "C" {

int32_t PSocketStartup(void)
{
    return 1;   // POSIX sockets need no start; sends never raise SIGPIPE (MSG_NOSIGNAL)
}

int32_t PSocketCleanup(void)
{
    return 1;
}

PeloxSocket* CreatePSocket(void)
{
    return reinterpret_cast<PeloxSocket*>(new (std::nothrow) psocket::PSocket());
}

int32_t DeletePSocket(PeloxSocket* handle)
{
    psocket::PSocket* s = Object(handle);
    if (!s) return 0;
    delete s;
    return 1;
}

int32_t ConnectPSocket(PeloxSocket* handle, uint32_t address, int32_t port)
{
    psocket::PSocket* s = Object(handle);
    if (!s) return 0;
    try {
        return s->Connect(address, port) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int32_t DisconnectPSocket(PeloxSocket* handle)
{
    psocket::PSocket* s = Object(handle);
    if (!s) return 0;
    s->Disconnect();
    return 1;
}

uint32_t GetPSocketStatus(PeloxSocket* handle)
{
    psocket::PSocket* s = Object(handle);
    return s ? s->Status() : 0;
}

int32_t ReadWritePSocket(PeloxSocket* handle, const uint8_t* request, uint8_t* reply, uint16_t* count)
{
    psocket::PSocket* s = Object(handle);
    if (!s || !count) return 0;
    try {
        return (s->Exchange(request, reply, *count) & PS_FRAME_OK) ? 1 : 0;
    } catch (...) {
        *count = 0;
        return 0;
    }
}

int32_t SetPSocketType(PeloxSocket* handle, int32_t type)
{
    psocket::PSocket* s = Object(handle);
    if (!s) return 0;
    return s->SetType(type) ? 1 : 0;
}

} // extern "C"
