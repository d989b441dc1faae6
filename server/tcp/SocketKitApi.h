#pragma once
// The sockets kit as the TCP/IP road calls it: one virtual per kit function, so a test can
// make a close fail or count the calls. PlatformSocketKit forwards to platform/SocketKit.h;
// the contract of each call is the kit's. Link thread only.

#include "platform/SocketKit.h"

#include <cstdint>

class SocketKitApi {
public:
    virtual ~SocketKitApi() = default;
    virtual int ConnectEx(const char* host, int port, int timeoutSeconds) = 0;
    virtual int SetTimeout(int socket, int seconds) = 0;
    virtual int Write(int socket, const std::uint8_t* bytes, int count) = 0;
    virtual int Read(int socket, std::uint8_t* buffer, int size) = 0;
    virtual std::uint32_t GetLastError() = 0;
    virtual int IsConnected(int socket) = 0;
    virtual int Disconnect(int socket) = 0;
    virtual void Flush(int socket) = 0;
};

class PlatformSocketKit : public SocketKitApi {
public:
    int ConnectEx(const char* host, int port, int timeoutSeconds) override
    {
        return InetConnectEx(host, port, timeoutSeconds);
    }
    int SetTimeout(int socket, int seconds) override { return InetSetTimeout(socket, seconds); }
    int Write(int socket, const std::uint8_t* bytes, int count) override { return InetWrite(socket, bytes, count); }
    int Read(int socket, std::uint8_t* buffer, int size) override { return InetRead(socket, buffer, size); }
    std::uint32_t GetLastError() override { return InetGetLastError(); }
    int IsConnected(int socket) override { return InetIsConnected(socket); }
    int Disconnect(int socket) override { return InetDisconnect(socket); }
    void Flush(int socket) override { InetFlush(socket); }
};
