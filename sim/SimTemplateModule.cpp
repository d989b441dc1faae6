/*
 * Simulates the template store of a fingerprint reader in three command dialects, chosen by
 * controller type at construction. Serve counts each request, lets a planted fault replace the
 * answer, and otherwise passes the data to the handler of the dialect. The handlers share slots_,
 * the map from slot number to whole template. Writes gather in a buffer first, pending_ for the
 * four-chunk dialects and image_ for Fp1, and reach slots_ with the last chunk or the commit. The
 * returned bytes start with the reply code; framing happens elsewhere.
 */
#include "sim/SimTemplateModule.h"

#include "platform/ByteOrder.h"
#include "protocol/CommandCodes.h"
#include "protocol/ControllerRequest.h"

#include <algorithm>

namespace {

constexpr int ZERO_ALIAS = 9999;
// Chunks are longer than the step, so neighbours share 12 bytes; the fourth starts at 600 and ends
// at 812, the template length.
constexpr std::size_t FPD_CHUNK = 212, FPD_STEP = 200, FPD_TEMPLATE = 812;
constexpr std::size_t SIF_CHUNK = 192, SIF_TEMPLATE = 768;
// The image wraps each part in a 2-byte header and a 2-byte sum: 1024 + 4 + 408 + 4 = 1440, while
// the stored template is the bare 1024 + 408 = 1432.
constexpr std::size_t FP1_TEMPLATE = 1432, FP1_IMAGE = 1440, FP1_PART_A = 1024, FP1_PART_B = 408;
constexpr std::size_t FP1_FIRST_PIECE = 200;

// Slot 0 also goes by the number 9999 on the line; both must reach the same map entry.
int Aliased(int field)
{
    return field == ZERO_ALIAS ? 0 : field;
}


bool PartHolds(const std::array<std::uint8_t, 1440>& img, std::size_t at, std::size_t len)
{
    if (img[at] != 0x55 || img[at + 1] != 0xAA) return false;
    // Starts at 0xFF because the sum covers the header too: 0x55 + 0xAA = 0xFF. It is stored low
    // byte first, so a part of zeros ends in FF 00.
    unsigned sum = 0xFF;
    for (std::size_t i = 0; i < len; ++i) sum += img[at + 2 + i];
    return img[at + 2 + len] == (sum & 0xFF) && img[at + 3 + len] == ((sum >> 8) & 0xFF);
}

} // namespace

SimTemplateModule::SimTemplateModule(int controllerType)
    : kind_(controllerType == 5                           ? Kind::Fpd
            : controllerType == 8 || controllerType == 15 ? Kind::Fp1
            : controllerType == 17                        ? Kind::Sif
                                                          : Kind::None)
{
}

// Serve does not consult this; a code outside the dialect gets RSP_ERROR there.
bool SimTemplateModule::Serves(std::uint8_t ctl) const
{
    if (kind_ == Kind::None) return false;
    return ctl == CMD_FP_MODULE || ctl == CMD_FP_WRITE_TEMPLATE || ctl == CMD_FP_READ_TEMPLATE ||
           (kind_ == Kind::Fp1 && ctl == CMD_FP_SET_SCANNING) || (kind_ == Kind::Sif && ctl == CMD_FP_SHOW_TEXT);
}

std::vector<std::uint8_t> SimTemplateModule::Slot(int slot) const
{
    auto it = slots_.find(slot);
    return it == slots_.end() ? std::vector<std::uint8_t>{} : it->second;
}

// An empty template clears the slot, matching Slot, which returns an empty vector for a slot that
// holds nothing. Numbers out of range are ignored.
void SimTemplateModule::SetSlot(int slot, std::vector<std::uint8_t> tmpl)
{
    if (slot < 0 || slot >= SIM_TEMPLATE_SLOTS) return;
    if (tmpl.empty()) slots_.erase(slot);
    else slots_[slot] = std::move(tmpl);
}

void SimTemplateModule::FailRequest(int k, RequestFault fault)
{
    // Serve increments the counter before its lookup, so k = 1 hits the next request. A second
    // fault for the same request replaces the first.
    faults_[requests_ + k] = fault;
}

std::optional<std::vector<std::uint8_t>> SimTemplateModule::Serve(std::uint8_t ctl, const std::uint8_t* data,
                                                                  std::size_t len)
{
    ++requests_;
    if (auto it = faults_.find(requests_); it != faults_.end()) {
        const RequestFault f = it->second;
        // A fault fires once, and returning here keeps the request from changing slots or buffers.
        // nullopt means no answer at all, unlike an error reply.
        faults_.erase(it);
        if (f == RequestFault::Silence) return std::nullopt;
        return std::vector<std::uint8_t>{RSP_ERROR};
    }
    bool silent = false;
    std::vector<std::uint8_t> r;
    switch (kind_) {
    case Kind::Fpd: r = ServeFpd(ctl, data, len, silent); break;
    case Kind::Fp1: r = ServeFp1(ctl, data, len); break;
    case Kind::Sif: r = ServeSif(ctl, data, len); break;
    case Kind::None: r = {RSP_ERROR}; break;
    }
    if (silent) return std::nullopt;
    return r;
}

std::vector<std::uint8_t> SimTemplateModule::ReadChunk(int slot, int chunk, std::size_t size, std::size_t step)
{
    auto it = slots_.find(slot);
    // An empty slot is answered with a bare RSP_ACK, not an error; the host tells it from a
    // template by the code.
    if (it == slots_.end()) return {RSP_ACK};
    std::vector<std::uint8_t> r{RSP_DATA, 0};
    const std::size_t from = step * static_cast<std::size_t>(chunk);
    for (std::size_t i = 0; i < size; ++i) {
        std::uint8_t b = it->second[from + i];
        // differAt_ is an offset into the whole template, and the stored copy stays intact. With
        // overlapping chunks a byte can come out flipped twice: offset 205 lies in chunk 0
        // (0..211) and in chunk 1 (200..411).
        if (differAt_ >= 0 && from + i == static_cast<std::size_t>(differAt_)) b ^= 0xFF;
        r.push_back(b);
    }
    return r;
}

void SimTemplateModule::WriteChunk(int slot, int chunk, const std::uint8_t* bytes, std::size_t size,
                                   std::size_t step, std::size_t total)
{
    // Chunk 0 starts a fresh zeroed buffer, so nothing of an earlier upload remains. The slot is
    // taken from the request that carries chunk 3, which stores the buffer.
    if (chunk == 0 || pending_.size() != total) pending_.assign(total, 0);
    std::copy_n(bytes, size, pending_.begin() + static_cast<std::ptrdiff_t>(step * static_cast<std::size_t>(chunk)));
    if (chunk == 3) slots_[slot] = pending_;
}

std::vector<std::uint8_t> SimTemplateModule::ServeFpd(std::uint8_t ctl, const std::uint8_t* d, std::size_t len,
                                                      bool& silent)
{
    switch (ctl) {
    case CMD_FP_MODULE: {
        if (len != 12) return {RSP_ERROR};
        unsigned sum = 0;
        for (std::size_t i = 1; i < 11; ++i) sum += d[i];
        if ((sum & 0xFF) != d[11] || d[10] != 0x28) {
            silent = true;   // the module ignores a frame whose sum is wrong
            return {};
        }
        // The slot is low byte first here (2C 01 is 300), while the template commands below send
        // it high byte first. Other module commands are acknowledged without effect.
        if (d[1] == MOD_FPD_DELETE) slots_.erase(d[2] | d[3] << 8);
        return {RSP_ACK};
    }
    case CMD_FP_WRITE_TEMPLATE: {
        if (len != 3 + FPD_CHUNK || d[2] > 3) return {RSP_ERROR};
        const int slot = Aliased(platform::GetBe16(d));
        if (slot >= SIM_TEMPLATE_SLOTS) return {RSP_ERROR};
        WriteChunk(slot, d[2], d + 3, FPD_CHUNK, FPD_STEP, FPD_TEMPLATE);
        return {RSP_ACK};
    }
    case CMD_FP_READ_TEMPLATE:
        if (len != 3 || d[2] > 3) return {RSP_ERROR};
        return ReadChunk(Aliased(platform::GetBe16(d)), d[2], FPD_CHUNK, FPD_STEP);
    default: return {RSP_ERROR};
    }
}

// The count sits low byte first in the last two bytes: 300 templates give 2C 01. The query reply
// in ServeFp1 has it high byte first.
std::vector<std::uint8_t> SimTemplateModule::Fp1CountReply() const
{
    const auto n = static_cast<unsigned>(slots_.size());
    return {RSP_DATA, 0, 0, 0, 1, 0, 0, 0, 0xAA, 0, 0, 1, static_cast<std::uint8_t>(n & 0xFF),
            static_cast<std::uint8_t>(n >> 8)};
}

std::vector<std::uint8_t> SimTemplateModule::ServeFp1(std::uint8_t ctl, const std::uint8_t* d, std::size_t len)
{
    switch (ctl) {
    case CMD_FP_SET_SCANNING:
        if (len != 1) return {RSP_ERROR};
        scanning_ = d[0] == 0;
        return {RSP_ACK};
    case CMD_FP_MODULE:
        if (len < 2 || d[0] != 1) return {RSP_ERROR};
        if (d[1] == MOD_FP1_DELETE && len == 10) {
            slots_.erase(Aliased(platform::GetBe16(d + 2)));
            return {RSP_ACK};
        }
        if (d[1] == MOD_FP1_DELETE_ALL && len == 10) {
            slots_.clear();
            return {RSP_ACK};
        }
        if (d[1] == MOD_FP1_COUNT && len == 10) return Fp1CountReply();
        if (d[1] == MOD_FP1_QUERY && len == 7) {
            const int slot = platform::GetBe16(d + 2);
            const bool exists = slots_.count(slot) != 0;
            // A successful query also selects the slot for later reads by offset; a miss leaves
            // the earlier selection.
            if (exists) readSlot_ = slot;
            const auto n = static_cast<unsigned>(slots_.size());
            std::vector<std::uint8_t> r(20, 0);
            r[0] = RSP_DATA;
            // Positions count from the frame start, two ahead of the index in r.
            r[4] = 1;                                   // position 6
            r[11] = 1;                                  // position 13
            r[12] = exists ? 0 : 1;                     // position 14
            r[18] = static_cast<std::uint8_t>(n >> 8);  // positions 20..21
            r[19] = static_cast<std::uint8_t>(n & 0xFF);
            return r;
        }
        return {RSP_ERROR};
    case CMD_FP_WRITE_TEMPLATE:
        if (len == 3 && d[0] == 0x88) {   // commit
            // Both parts must verify before anything is stored. The second begins at 1028, so its
            // data starts at 1030, past its own header.
            if (!PartHolds(image_, 0, FP1_PART_A) || !PartHolds(image_, FP1_PART_A + 4, FP1_PART_B)) return {RSP_ERROR};
            const int slot = Aliased(platform::GetBe16(d + 1));
            if (slot >= SIM_TEMPLATE_SLOTS) return {RSP_ERROR};
            std::vector<std::uint8_t> t(FP1_TEMPLATE);
            std::copy_n(image_.begin() + 2, FP1_PART_A, t.begin());
            std::copy_n(image_.begin() + FP1_PART_A + 6, FP1_PART_B, t.begin() + FP1_PART_A);
            const std::size_t before = slots_.size();
            // With commitStuck_ the slot stays unwritten and the reply carries the old count.
            if (!commitStuck_) slots_[slot] = std::move(t);
            auto r = Fp1CountReply();
            if (commitStuck_) {
                r[12] = static_cast<std::uint8_t>(before & 0xFF);
                r[13] = static_cast<std::uint8_t>(before >> 8);
            }
            return r;
        }
        if (len >= 5 && d[0] == 0) {
            const std::size_t off = static_cast<std::size_t>(platform::GetBe16(d + 1));
            const std::size_t n = static_cast<std::size_t>(platform::GetBe16(d + 3));
            // The declared length must match the data exactly, and the piece must end within the
            // image. Pieces may come in any order, since the sums are checked at commit.
            if (len != 5 + n || off + n > FP1_IMAGE) return {RSP_ERROR};
            std::copy_n(d + 5, n, image_.begin() + static_cast<std::ptrdiff_t>(off));
            return {RSP_ACK};
        }
        return {RSP_ERROR};
    case CMD_FP_READ_TEMPLATE: {
        if (len != 7) return {RSP_ERROR};
        std::size_t off = 0, n = FP1_FIRST_PIECE;
        // 0x88 selects a slot and returns its first 200 bytes; other requests read from the
        // selected slot by offset and length, so offset 1400 with length 32 is the last piece that
        // fits.
        if (d[0] == 0x88) {
            readSlot_ = Aliased(platform::GetBe16(d + 1));
        } else {
            off = static_cast<std::size_t>(platform::GetBe16(d + 1));
            n = static_cast<std::size_t>(platform::GetBe16(d + 3));
        }
        auto it = slots_.find(readSlot_);
        if (it == slots_.end() || off + n > FP1_TEMPLATE) return {RSP_ERROR};
        std::vector<std::uint8_t> r{RSP_DATA, 0};
        r.insert(r.end(), it->second.begin() + static_cast<std::ptrdiff_t>(off),
                 it->second.begin() + static_cast<std::ptrdiff_t>(off + n));
        return r;
    }
    default: return {RSP_ERROR};
    }
}

std::vector<std::uint8_t> SimTemplateModule::SifReply() const
{
    std::vector<std::uint8_t> r(19, 0);   // [code] and 18 data bytes: LEN 22
    r[0] = RSP_ACK;
    r[14] = 'a';                          // position 16
    return r;
}

std::vector<std::uint8_t> SimTemplateModule::ServeSif(std::uint8_t ctl, const std::uint8_t* d, std::size_t len)
{
    switch (ctl) {
    case CMD_FP_SHOW_TEXT:
        if (len != 20 || d[0] != 0x20 || d[1] != 0x10) return {RSP_ERROR};
        shown_.assign(reinterpret_cast<const char*>(d + 2), 16);
        return {RSP_ACK};
    case CMD_FP_MODULE:
        if (len != 10) return {RSP_ERROR};
        // The mode is kept as the character '0' or '1', not as a number.
        if (d[0] == MOD_SIF_SET_MODE && d[9] == 0x84 && (d[8] == '0' || d[8] == '1')) {
            mode_ = static_cast<char>(d[8]);
            return SifReply();
        }
        if (d[0] == MOD_SIF_DELETE) {
            slots_.erase(Aliased(platform::GetBe16(d + 3)));
            return SifReply();
        }
        if (d[0] == MOD_SIF_DELETE_ALL) {
            slots_.clear();
            return SifReply();
        }
        return {RSP_ERROR};
    case CMD_FP_WRITE_TEMPLATE: {
        if (len != 3 + SIF_CHUNK || d[2] > 3) return {RSP_ERROR};
        const int slot = Aliased(platform::GetBe16(d));
        if (slot >= SIM_TEMPLATE_SLOTS) return {RSP_ERROR};
        // Size and step are equal here, so chunks do not overlap: 4 x 192 = 768.
        WriteChunk(slot, d[2], d + 3, SIF_CHUNK, SIF_CHUNK, SIF_TEMPLATE);
        return {RSP_ACK};
    }
    case CMD_FP_READ_TEMPLATE:
        if (len != 3 || d[2] > 3) return {RSP_ERROR};
        return ReadChunk(Aliased(platform::GetBe16(d)), d[2], SIF_CHUNK, SIF_CHUNK);
    default: return {RSP_ERROR};
    }
}
