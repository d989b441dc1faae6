/*
 * Plays a network reader in memory. Answer takes a request body, works on the stored State and
 * builds a reply that stays RSP_ERROR unless the command succeeds. The parameter read goes through
 * Parameters and the ten settings through Write, while the door, output and arming commands change
 * State directly. Answer holds mutex_ throughout, so both helpers rely on its lock, and Snapshot
 * copies the State under the same lock.
 */
#include "sim/SimNfrdrReader.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"

#include <algorithm>

namespace {

// The ten writes in the editor's order; write k is WRITES[k - 1].
constexpr std::array<std::uint8_t, SIM_NFRDR_WRITES> WRITES = {
    CMD_NFRDR_SET_NODE_ID,     CMD_NFRDR_SET_DOOR_NUMBER,  CMD_NFRDR_SET_OPTIONS,     CMD_NFRDR_SET_DOOR_TIME,
    CMD_NFRDR_SET_BELL_TIME,   CMD_NFRDR_SET_DEVICE_TIME,  CMD_NFRDR_SET_ARMING_DELAY, CMD_NFRDR_SET_ALARM_DELAY,
    CMD_NFRDR_SET_PASSWORD,    CMD_NFRDR_SET_CARD_OFFSET};

// The default covers the five times and the card offset, but unknown commands as well, so Write
// looks ctl up in WRITES first.
std::size_t WriteLength(std::uint8_t ctl)
{
    switch (ctl) {
    case CMD_NFRDR_SET_NODE_ID:
    case CMD_NFRDR_SET_DOOR_NUMBER:
    case CMD_NFRDR_SET_OPTIONS: return 1;
    case CMD_NFRDR_SET_PASSWORD: return 3;
    default: return 2;
    }
}

} // namespace

SimNfrdrReader::SimNfrdrReader(std::uint8_t number) : SimNfrdrReader(number, State{}) {}

SimNfrdrReader::SimNfrdrReader(std::uint8_t number, const State& state) : SimNode(number), s_(state) {}

SimNfrdrReader::State SimNfrdrReader::Snapshot() const
{
    std::lock_guard lock(mutex_);
    return s_;
}

// Call with mutex_ held: it reads s_ without locking, and locking again here would deadlock.
std::vector<std::uint8_t> SimNfrdrReader::Parameters() const
{
    std::vector<std::uint8_t> d(SIM_NFRDR_PARAMETERS, 0);
    d[1] = Number();
    d[2] = kind.load();
    d[3] = s_.door;
    d[4] = s_.options;
    for (std::size_t t = 0; t < s_.times.size(); ++t) {
        d[5 + 2 * t] = static_cast<std::uint8_t>(s_.times[t] >> 8);
        d[6 + 2 * t] = static_cast<std::uint8_t>(s_.times[t]);
    }
    d[15] = static_cast<std::uint8_t>(s_.cardOffset >> 8);
    d[16] = static_cast<std::uint8_t>(s_.cardOffset);
    // Digits go in from last to first, even k in the high nibble: 1234 is taken as 01234 and fills
    // bytes 30..32 with 01 23 40. The remainder keeps a larger stored value to five digits.
    std::uint32_t p = s_.password % 100000;
    for (int k = 4; k >= 0; --k, p /= 10) {
        const auto at = static_cast<std::size_t>(30 + k / 2);
        d[at] = static_cast<std::uint8_t>(d[at] | (k % 2 == 0 ? (p % 10) << 4 : p % 10));
    }
    if (faultShortParameters) d.resize(SIM_NFRDR_SHORT_PARAMETERS);
    return d;
}

// Runs under Answer's lock. False means nothing was stored, and Answer then leaves RSP_ERROR in
// the reply.
bool SimNfrdrReader::Write(std::uint8_t ctl, const std::uint8_t* data, std::size_t len)
{
    const auto at = std::find(WRITES.begin(), WRITES.end(), ctl);
    if (at == WRITES.end() || len != WriteLength(ctl)) return false;
    // Positions count from 1, so the password is write 9 and a fault value of 0 matches no write.
    if (faultRefuseWrite == static_cast<int>(at - WRITES.begin()) + 1) return false;
    // The length test keeps a one-byte write from reading past its data.
    const auto be16 = static_cast<std::uint16_t>(len >= 2 ? data[0] << 8 | data[1] : 0);
    switch (ctl) {
    case CMD_NFRDR_SET_NODE_ID: SetNumber(data[0]); break;
    case CMD_NFRDR_SET_DOOR_NUMBER: s_.door = data[0]; break;
    case CMD_NFRDR_SET_OPTIONS: s_.options = data[0]; break;
    case CMD_NFRDR_SET_PASSWORD:
        s_.password = 0;
        // Reverses the packing in Parameters: 01 23 40 gives 1234, and the sixth nibble is
        // ignored.
        for (std::size_t k = 0; k < 5; ++k) {
            const unsigned b = data[k / 2];
            s_.password = s_.password * 10 + (k % 2 == 0 ? b >> 4 : b & 0xFu);
        }
        break;
    case CMD_NFRDR_SET_CARD_OFFSET: s_.cardOffset = be16; break;
    // The time commands have consecutive codes in the order of times: 0x26 gives index 2, the
    // device time.
    default: s_.times[static_cast<std::size_t>(ctl - CMD_NFRDR_SET_DOOR_TIME)] = be16; break;
    }
    ++s_.writes;
    return true;
}

std::vector<std::uint8_t> SimNfrdrReader::Answer(const std::uint8_t* body, std::size_t n)
{
    if (body == nullptr || n < 2 || faultNoReply) return {};
    const std::uint8_t ctl = body[1];
    const std::uint8_t* data = body + 2;
    const std::size_t len = n - 2;
    std::lock_guard lock(mutex_);
    // Built before a renumbering takes effect: the acknowledgement still carries the old number.
    std::vector<std::uint8_t> r = {Number(), RSP_ERROR};
    switch (ctl) {
    case CMD_NFRDR_READ_PARAMETERS:
        if (len <= 1) {
            r[1] = RSP_DATA;
            const auto d = Parameters();
            r.insert(r.end(), d.begin(), d.end());
        }
        return r;
    case CMD_NFRDR_READ_STATUS:
        if (len == 0) {
            r[1] = RSP_DATA;
            r.resize(2 + SIM_NFRDR_STATUS, 0);
            r[2 + 3] = s_.armed ? 0x80 : 0x00;
            r[2 + 5] = static_cast<std::uint8_t>((s_.doorClosed ? 0x10 : 0) | (s_.outputOff ? 0x40 : 0));
        }
        return r;
    case CMD_NFRDR_DOOR_CLOSE:
    case CMD_NFRDR_DOOR_OPEN:
    case CMD_NFRDR_OUTPUT_OFF:
    case CMD_NFRDR_OUTPUT_ON:
    case CMD_NFRDR_DISARM:
    case CMD_NFRDR_ARM:
        if (len != 0) return r;
        if (ctl == CMD_NFRDR_DOOR_CLOSE || ctl == CMD_NFRDR_DOOR_OPEN) s_.doorClosed = ctl == CMD_NFRDR_DOOR_CLOSE;
        else if (ctl == CMD_NFRDR_OUTPUT_OFF || ctl == CMD_NFRDR_OUTPUT_ON) s_.outputOff = ctl == CMD_NFRDR_OUTPUT_OFF;
        else s_.armed = ctl == CMD_NFRDR_ARM;
        r[1] = RSP_ACK;
        return r;
    default:
        // Unknown commands end here too; Write does not find them and the reply stays RSP_ERROR.
        if (Write(ctl, data, len)) r[1] = RSP_ACK;
        return r;
    }
}
