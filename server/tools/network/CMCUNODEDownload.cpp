// CMCUNODE's two program downloads: the file read whole first, then the 318 made ready, the
// payload in blocks (each written, then confirmed), and the closing length and sum.

#include "server/tools/network/CMCUNODE.h"

#include "protocol/CommandCodes.h"
#include "server/dialogs/ToolFiles.h"

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr int ATTEMPTS = 5;
constexpr int READY_QUERIES = 5;
constexpr auto READY_WAIT = 200ms;
constexpr auto RETRY_WAIT = 50ms;

// A block or query is taken only with RSP_ACK and no data (LEN 4).
bool PlainAck(const ToolReply& r)
{
    return r.Code() == RSP_ACK && r.At(0) == 4;
}

} // namespace

struct CMCUNODE::ProgramKind {
    const char* filter;
    bool clearsMessages;
    std::uint8_t prepare;
    std::uint8_t write;
    std::uint8_t finish;
};

void CMCUNODE::OnDownloadScanProgram()
{
    static constexpr ProgramKind scan{"MCU Driver(*.drv)", true, CMD_MCU_PREPARE_SCAN_PROGRAM,
                                      CMD_MCU_WRITE_SCAN_BLOCK, CMD_MCU_FINISH_SCAN_PROGRAM};
    Download(scan);
}

void CMCUNODE::OnDownloadSequenceProgram()
{
    static constexpr ProgramKind sequence{"MCU FORTH(*.mo1)", false, CMD_MCU_STOP_SEQUENCE,
                                          CMD_MCU_WRITE_SEQUENCE_BLOCK, CMD_MCU_FINISH_SEQUENCE_PROGRAM};
    Download(sequence);
}

void CMCUNODE::Download(const ProgramKind& kind)
{
    if (!chosen318_) return;
    const std::string path = Host().OpenFileName(kind.filter);
    if (path.empty()) return;
    programPath_ = path;
    // Whole before the first request: a file that cannot be had sends nothing.
    const auto bytes = ReadFileStart(path, MCU_PROGRAM_HEADER_SIZE + MCU_PROGRAM_MAX_PAYLOAD);
    const auto program = bytes ? McuProgramFile::Parse(*bytes) : std::nullopt;
    if (!program) {
        Host().ShowMessage(IDS_CANNOT_OPEN_FILE);
        return;
    }
    const std::uint8_t node = *chosen318_;
    if (kind.clearsMessages) Send(CMD_MCU_CLEAR_MESSAGES);
    if (!SendAndWaitReady(node, kind.prepare)) {
        Host().ShowMessage(IDS_COMM_ERROR);
        return;
    }
    if (!DownloadProgram(kind.write, node, *program)) return;
    const std::size_t n = program->payload.size();
    const std::uint16_t sum = program->Sum();
    const std::uint8_t closing[] = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                                    static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)};
    const ToolReply r = Send(kind.finish, closing);
    Host().ShowMessage(r.Good(RSP_ACK) ? IDS_MCU_POWER_CYCLE : IDS_COMM_ERROR);
}

bool CMCUNODE::SendAndWaitReady(std::uint8_t node, std::uint8_t prepare)
{
    const ToolRequester requester(Link(), {});
    if (!requester.SendDirect(node, prepare).Good(RSP_ACK)) return false;
    const std::uint8_t query =
        prepare == CMD_MCU_STOP_SEQUENCE ? CMD_MCU_QUERY_SEQUENCE_READY : CMD_MCU_QUERY_SCAN_READY;
    for (int i = 0; i < READY_QUERIES; ++i) {
        sleeper_.Sleep(READY_WAIT);
        if (requester.SendDirect(node, query).Good(RSP_ACK)) return true;
    }
    return false;
}

bool CMCUNODE::DownloadProgram(std::uint8_t writeCommand, std::uint8_t node, const McuProgramFile& program)
{
    const ToolRequester requester(Link(), {});
    const std::uint8_t confirm =
        writeCommand == CMD_MCU_WRITE_SCAN_BLOCK ? CMD_MCU_CONFIRM_SCAN_BLOCK : CMD_MCU_CONFIRM_SEQUENCE_BLOCK;
    auto sendBlock = [&](std::uint8_t cmd, const McuProgramBlock& b) {
        std::vector<std::uint8_t> data(3 + std::size_t{b.count});
        data[0] = static_cast<std::uint8_t>(b.offset >> 8);
        data[1] = static_cast<std::uint8_t>(b.offset);
        data[2] = b.count;
        std::copy_n(program.payload.begin() + b.offset, b.count, data.begin() + 3);
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            if (PlainAck(requester.SendDirect(node, cmd, data))) return true;
            sleeper_.Sleep(RETRY_WAIT);
        }
        return false;
    };
    progress_.SetRange(program.BarRange());
    for (const McuProgramBlock& b : program.Blocks()) {
        progress_.Step();
        if (!sendBlock(writeCommand, b) || !sendBlock(confirm, b)) {
            Host().ShowMessage(IDS_COMM_ERROR);
            return false;
        }
    }
    progress_.ToMaximum();
    return true;
}
