// A dialog's request while the link thread polls the readers behind a network controller that
// all stay silent, on a pty with the real time-outs: the request waits for the reader exchange
// in progress only, not for the whole pass.

#include "protocol/CommandCodes.h"
#include "protocol/NetworkForm.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/SioRequestLink.h"

#include <gtest/gtest.h>

#include <future>

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t CONTROLLER = 1;   // the network controller: nothing answers for it
constexpr std::uint8_t DOOR = 5;         // a door controller on the same line that answers
constexpr int READERS = 64;

} // namespace

TEST(RequestBetweenReaders, WaitsForTheReaderInProgressOnly)
{
    testsupport::TestEnv env;
    SimLine line;
    line.Attach(std::make_shared<SimDoorController>(DOOR));
    line.Start();
    auto sio = StartSioOnLine(env, line.SlavePath(), NET_FORM_318E);
    ASSERT_TRUE(sio);
    ShareBlock& share = *sio->Share();
    share.readerType[CONTROLLER] = 1;
    for (int k = 0; k < READERS; ++k) share.subNode[CONTROLLER][k] = static_cast<std::uint8_t>(k + 1);
    share.failCount[CONTROLLER] = 3;   // lost already: its failed polls write nothing
    share.pollNode[CONTROLLER] = 1;
    sio->SetPollOn(true);
    // The controller's poll, then the first reader's: the pass is among the readers.
    ASSERT_TRUE(WaitFor([&] { return line.Stats().framesReceived >= 2; }, 20s));

    auto request = std::async(std::launch::async, [&] {
        std::array<std::uint8_t, REQUEST_BUFFER_SIZE> req{}, rep{};
        req[1] = DOOR;
        req[2] = CMD_POLL_EVENT;
        return sio->Transact(2, req, rep);
    });
    // One silent reader's exchange (400 ms on this line) and the request's own; the rest of the
    // pass would be 63 of them, past the wait.
    EXPECT_EQ(request.wait_for(20s), std::future_status::ready);
    sio->Stop();
    EXPECT_EQ(request.get(), 1);
    sio->CloseLink();
    line.Stop();
}
