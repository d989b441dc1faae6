// libPeloxSocket.so, loaded by name as Kestrin loads it, against a door controller on a
// loopback port: the frame on the wire, replies in pieces and with noise, bad frames, silence,
// a controller that hangs up, and requests that are too long.

#include "monitor/KestrinLibraries.h"
#include "tests/monitor/LoopbackController.h"
#include "tests/support/Hex.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

constexpr std::uint32_t LOOPBACK = 0x7F000001u;

// Each test gets its own library handle, socket and controller. The controller is a member, so it
// is already listening when SetUp runs and is still there when TearDown deletes the socket.
class PeloxSocketLib : public testing::Test {
protected:
    void SetUp() override
    {
        std::string message;
        libs = KestrinLibraries::Load(KESTRIN_DIR, message);
        ASSERT_TRUE(libs) << message;
        api = &libs->Api();
        ASSERT_EQ(api->PSocketStartup(), 1);
        socket = api->CreatePSocket();
        ASSERT_TRUE(socket);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a failed assertion in SetUp, and api is still null
        // if the libraries did not load.
        if (api) {
            EXPECT_EQ(api->DeletePSocket(socket), 1);
            EXPECT_EQ(api->PSocketCleanup(), 1);
        }
    }
    // count goes in as the length of the request and comes back as the length of the reply, so
    // Reply() is meaningful only after an exchange.
    int Exchange(const std::vector<std::uint8_t>& request)
    {
        count = static_cast<std::uint16_t>(request.size());
        return api->ReadWritePSocket(socket, request.data(), reply, &count);
    }
    std::string Reply() const { return ToHex(reply, count); }

    std::unique_ptr<KestrinLibraries> libs;
    const KestrinApi* api = nullptr;
    PeloxSocket* socket = nullptr;
    LoopbackController controller;
    std::uint8_t reply[1024] = {};
    std::uint16_t count = 0;
};

TEST_F(PeloxSocketLib, FramesAsTheServerRoadAndHandsOverTheReplyFrame)
{
    ASSERT_EQ(api->ConnectPSocket(socket, LOOPBACK, controller.Port()), 1);
    EXPECT_EQ(Exchange({0x01, 0x25}), 1);
    EXPECT_EQ(Reply(), "7E 04 01 01 FF 01");
    // Comparing the whole status word also shows that no failure bit is set beside these three.
    EXPECT_EQ(api->GetPSocketStatus(socket), PS_WRITTEN | PS_FRAME_OK | PS_CONNECTED);
    // 0x7E, LEN, DID, CTL, XOR, SUM and the engine's 0x00 trailer.
    EXPECT_EQ(ToHex(controller.Received()), "7E 04 01 25 DB 01 00");

    controller.Door().PushEvent({0x0A, 0x0B});
    EXPECT_EQ(Exchange({0x01, 0x25}), 1);
    // Seventeen characters are the first six bytes. LEN is 06 for the four body bytes 01 03 0A 0B
    // plus the two check bytes, which the comparison leaves out.
    EXPECT_EQ(Reply().substr(0, 17), "7E 06 01 03 0A 0B");
    EXPECT_EQ(controller.Accepted(), 1);   // one connection serves every exchange
}

TEST_F(PeloxSocketLib, GathersReplyInPiecesAndDropsNoise)
{
    ASSERT_EQ(api->ConnectPSocket(socket, LOOPBACK, controller.Port()), 1);
    // Answer has to follow Noise: the clean exchange is the one that would stumble over the 7E 09
    // left behind by the noisy one.
    for (auto mode : {LoopbackController::Mode::Pieces, LoopbackController::Mode::Noise,
                      LoopbackController::Mode::Answer}) {
        controller.SetMode(mode);
        EXPECT_EQ(Exchange({0x01, 0x25}), 1) << static_cast<int>(mode);
        // After the noisy reply its trailing bytes are discarded before the next request.
        EXPECT_EQ(Reply(), "7E 04 01 01 FF 01") << static_cast<int>(mode);
    }
}

TEST_F(PeloxSocketLib, BadFrameIsHandedOverAndReportedAsFailure)
{
    ASSERT_EQ(api->ConnectPSocket(socket, LOOPBACK, controller.Port()), 1);
    controller.SetMode(LoopbackController::Mode::BadXor);
    EXPECT_EQ(Exchange({0x01, 0x25}), 0);
    // The call returns 0, yet all six bytes are handed over. A caller cannot take a nonzero count
    // for success; the return value or the status decides.
    EXPECT_EQ(count, 6);
    EXPECT_EQ(api->GetPSocketStatus(socket) & (PS_FRAME_BAD | PS_FRAME_OK), PS_FRAME_BAD);
}

TEST_F(PeloxSocketLib, SilenceEndsWithinTheReplyTime)
{
    ASSERT_EQ(api->ConnectPSocket(socket, LOOPBACK, controller.Port()), 1);
    controller.SetMode(LoopbackController::Mode::Silent);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange({0x01, 0x25}), 0);
    // Twenty seconds is a generous upper bound for a loaded machine, not the reply time itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(count, 0);
    // Silence does not cost the connection: it still counts as connected, and count has gone from
    // 2 to 0.
    EXPECT_EQ(api->GetPSocketStatus(socket), PS_WRITTEN | PS_NO_REPLY | PS_CONNECTED);
}

TEST_F(PeloxSocketLib, ControllerThatHangsUpIsConnectedAgainOnTheNextExchange)
{
    ASSERT_EQ(api->ConnectPSocket(socket, LOOPBACK, controller.Port()), 1);
    controller.SetMode(LoopbackController::Mode::CloseOnRequest);
    // The exchange that meets the hang-up fails and is not repeated. The next one connects again
    // first, which is why the controller counts two connections.
    EXPECT_EQ(Exchange({0x01, 0x25}), 0);
    EXPECT_TRUE(api->GetPSocketStatus(socket) & PS_PEER_CLOSED);
    EXPECT_FALSE(api->GetPSocketStatus(socket) & PS_CONNECTED);
    controller.SetMode(LoopbackController::Mode::Answer);
    EXPECT_EQ(Exchange({0x01, 0x25}), 1);
    EXPECT_EQ(controller.Accepted(), 2);

    // After a deliberate disconnect nothing reconnects by itself.
    EXPECT_EQ(api->DisconnectPSocket(socket), 1);
    EXPECT_EQ(Exchange({0x01, 0x25}), 0);
    // The lone write-failed bit shows that nothing was sent and the socket is still disconnected.
    EXPECT_EQ(api->GetPSocketStatus(socket), PS_WRITE_FAILED);
}

TEST_F(PeloxSocketLib, RequestLengthsAndBadArguments)
{
    ASSERT_EQ(api->ConnectPSocket(socket, LOOPBACK, controller.Port()), 1);
    controller.SetMode(LoopbackController::Mode::Silent);
    std::vector<std::uint8_t> longest(250, 0x11);
    longest[0] = 0x01;
    // count is set by hand because this call bypasses Exchange in order to pass no reply buffer.
    // The result is 0 although the request went out, so PS_WRITTEN is what proves the sending.
    count = 250;
    EXPECT_EQ(api->ReadWritePSocket(socket, longest.data(), nullptr, &count), 0);   // written, no reply asked
    EXPECT_EQ(api->GetPSocketStatus(socket) & PS_WRITTEN, PS_WRITTEN);
    std::vector<std::uint8_t> tooLong(251, 0x11);
    EXPECT_EQ(Exchange(tooLong), 0);
    EXPECT_EQ(api->GetPSocketStatus(socket) & PS_TOO_LONG, PS_TOO_LONG);
    // 250 body bytes make 255 bytes on the wire; the longer one sent nothing.
    ASSERT_TRUE(testsupport::WaitFor([&] { return controller.Received().size() >= 255; }, std::chrono::seconds(5)));
    EXPECT_EQ(controller.Received().size(), 255u);
    // LEN counts the body and the two check bytes: 250 + 2 = 252. With 0x7E, LEN itself and the
    // trailer that makes 255 bytes on the wire.
    EXPECT_EQ(controller.Received()[1], 252);

    EXPECT_EQ(api->ConnectPSocket(socket, LOOPBACK, 0), 0);
    // 70000 does not fit in 16 bits; cut down it would become port 4464, so it has to be refused
    // before it is narrowed.
    EXPECT_EQ(api->ConnectPSocket(socket, LOOPBACK, 70000), 0);
    EXPECT_EQ(api->SetPSocketType(socket, 7), 0);
    // A null handle gives 0 from each of these calls, so for the status 0 also stands for no
    // socket.
    EXPECT_EQ(api->ConnectPSocket(nullptr, LOOPBACK, controller.Port()), 0);
    EXPECT_EQ(api->ReadWritePSocket(nullptr, longest.data(), reply, &count), 0);
    EXPECT_EQ(api->DeletePSocket(nullptr), 0);
    EXPECT_EQ(api->GetPSocketStatus(nullptr), 0u);
}

TEST_F(PeloxSocketLib, NobodyListening)
{
    // A port that was listening and is closed again.
    auto gone = std::make_unique<LoopbackController>();
    const std::uint16_t closedPort = gone->Port();
    // Destroying the controller closes its listening socket, which leaves a port number that was
    // valid a moment ago but now refuses connections.
    gone.reset();
    EXPECT_EQ(api->ConnectPSocket(socket, LOOPBACK, closedPort), 0);
    // A connect that failed leaves nothing for the exchange to restore, so it ends as a failed
    // write, just as after a deliberate disconnect.
    EXPECT_EQ(Exchange({0x01, 0x25}), 0);
    EXPECT_EQ(api->GetPSocketStatus(socket), PS_WRITE_FAILED);
}

} // namespace
