// The tools' reply decoders over one reply buffer. The first byte picks the decoder and
// whether the reply came relayed; the rest is the reply as the mailbox gave it.
#include "server/dialogs/AlarmDayBlock.h"
#include "server/tools/fingerprint/FpParameterBlock.h"
#include "server/tools/network/McuNodeConfig.h"
#include "server/tools/netreader/NfrdrParameters.h"
#include "server/tools/door/RdbParameterBlock.h"
#include "server/dialogs/ToolRequest.h"

#include <algorithm>

bool FuzzToolReplies(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return false;
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> buf{};
    std::copy_n(data + 1, std::min(size - 1, buf.size()), buf.begin());
    const ToolReply r(buf, true, (data[0] & 0x80) != 0);
    switch (data[0] % 6) {
    case 0: {
        FpParameterBlock b;
        return FpParameterBlock::FromReply(r, b);
    }
    case 1: return DecodeNfrdrParameters(r).has_value();
    case 2: return DecodeNfrdrStatus(r).has_value();
    case 3: (void)McuNodeConfig::FromWire(std::span(buf).first<MCU_NODE_CONFIG_SIZE>()); return r.Came();
    case 4: (void)AlarmDayBlock::FromWire(std::span(buf).first<ALARM_DAY_BLOCK_SIZE>()); return r.Came();
    default: {
        RdbParameterBlock b;
        b.TakeParameters(std::span(buf).first<RDB_PARAMETERS_LAST + 1>());
        b.TakeApb(std::span(buf).first<RDB_APB_LAST + 1>());
        return r.Came();
    }
    }
}
