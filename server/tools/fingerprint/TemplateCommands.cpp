#include "server/tools/fingerprint/TemplateCommands.h"

#include "platform/ByteOrder.h"
#include "protocol/CommandCodes.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::uint8_t FPD_TAIL = 0x28;
constexpr std::uint8_t FP1_MODULE = 1;
constexpr std::uint8_t FP1_COMMIT = 0x88;
constexpr std::uint8_t SIF_MODE_TAIL = 0x84;
constexpr std::size_t SIF_REPLY_LEN = 22;
} // namespace

std::uint16_t TemplateIndexField(std::uint8_t cmd, std::uint8_t op, int index)
{
    if (cmd == CMD_FP_MODULE && (op == MOD_FPD_DELETE || op == MOD_FP1_QUERY))
        return static_cast<std::uint16_t>(index);
    return AliasedIndex(index);
}

TemplateData FpdModule(std::uint8_t op, std::span<const std::uint8_t, 8> params)
{
    TemplateData b{0, op};
    unsigned sum = op + FPD_TAIL;
    for (std::uint8_t p : params) {
        b.push_back(p);
        sum += p;
    }
    b.push_back(FPD_TAIL);
    b.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return b;
}

TemplateData FpdPrepareDownload()
{
    static constexpr std::array<std::uint8_t, 8> p{1, 0, 6, 0, 0, 0, 0, 0};
    return FpdModule(MOD_FPD_PREPARE_DOWNLOAD, p);
}

TemplateData FpdPrepare()
{
    static constexpr std::array<std::uint8_t, 8> p{0x12, 1, 0, 0, 0, 0, 0, 0};
    return FpdModule(MOD_FPD_PREPARE, p);
}

TemplateData FpdDelete(int index)
{
    const std::uint16_t f = TemplateIndexField(CMD_FP_MODULE, MOD_FPD_DELETE, index);
    const std::array<std::uint8_t, 8> p{static_cast<std::uint8_t>(f & 0xFF), static_cast<std::uint8_t>(f >> 8), 0, 0, 0,
                                        0, 0, 0};
    return FpdModule(MOD_FPD_DELETE, p);
}

TemplateData Fp1Delete(int index)
{
    TemplateData b{FP1_MODULE};
    if (index < 0) {
        b.push_back(MOD_FP1_DELETE_ALL);
        platform::AppendBe16(b, 0);
    } else {
        b.push_back(MOD_FP1_DELETE);
        platform::AppendBe16(b, TemplateIndexField(CMD_FP_MODULE, MOD_FP1_DELETE, index));
    }
    b.resize(10, 0);
    return b;
}

TemplateData Fp1Count()
{
    TemplateData b{FP1_MODULE, MOD_FP1_COUNT};
    b.resize(10, 0);
    return b;
}

TemplateData Fp1Query(int index)
{
    TemplateData b{FP1_MODULE, MOD_FP1_QUERY};
    platform::AppendBe16(b, TemplateIndexField(CMD_FP_MODULE, MOD_FP1_QUERY, index));
    b.resize(7, 0);
    return b;
}

TemplateData SifCommand(std::uint8_t op, std::uint32_t a, std::uint32_t b, std::uint8_t last)
{
    TemplateData d{op};
    platform::AppendBe32(d, a);
    platform::AppendBe32(d, b);
    d.push_back(last);
    return d;
}

TemplateData SifSetMode(char mode)
{
    return SifCommand(MOD_SIF_SET_MODE, 0, static_cast<std::uint8_t>(mode), SIF_MODE_TAIL);
}

TemplateData SifDelete(int index)
{
    return SifCommand(MOD_SIF_DELETE, TemplateIndexField(CMD_FP_MODULE, MOD_SIF_DELETE, index), 0, 0);
}

TemplateData SifDeleteAll()
{
    return SifCommand(MOD_SIF_DELETE_ALL, 0, 0, 0);
}

TemplateData ChunkWrite(int index, int chunk, std::span<const std::uint8_t> bytes)
{
    TemplateData b;
    platform::AppendBe16(b, TemplateIndexField(CMD_FP_WRITE_TEMPLATE, 0, index));
    b.push_back(static_cast<std::uint8_t>(chunk));
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
}

TemplateData ChunkRead(int index, int chunk)
{
    TemplateData b;
    platform::AppendBe16(b, TemplateIndexField(CMD_FP_READ_TEMPLATE, 0, index));
    b.push_back(static_cast<std::uint8_t>(chunk));
    return b;
}

TemplateData Fp1PieceWrite(std::size_t offset, std::span<const std::uint8_t> piece)
{
    TemplateData b{0};
    platform::AppendBe16(b, static_cast<std::uint16_t>(offset));
    platform::AppendBe16(b, static_cast<std::uint16_t>(piece.size()));
    b.insert(b.end(), piece.begin(), piece.end());
    return b;
}

TemplateData Fp1Commit(int index)
{
    TemplateData b{FP1_COMMIT};
    platform::AppendBe16(b, TemplateIndexField(CMD_FP_WRITE_TEMPLATE, 0, index));
    return b;
}

TemplateData Fp1FirstPieceRead(int index)
{
    TemplateData b{FP1_COMMIT};
    platform::AppendBe16(b, TemplateIndexField(CMD_FP_READ_TEMPLATE, 0, index));
    b.resize(7, 0);
    return b;
}

TemplateData Fp1PieceRead(std::size_t offset, std::size_t length)
{
    TemplateData b{0};
    platform::AppendBe16(b, static_cast<std::uint16_t>(offset));
    platform::AppendBe16(b, static_cast<std::uint16_t>(length));
    b.resize(7, 0);
    return b;
}

TemplateData ShowText(std::string_view text, std::uint16_t displayTime)
{
    TemplateData b{0x20, 0x10};
    for (std::size_t i = 0; i < 16; ++i) b.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : ' '));
    platform::AppendBe16(b, displayTime);
    return b;
}

std::optional<int> Fp1ModuleCount(const ToolReply& r)
{
    if (!r.Came() || !r.Reaches(15) || r.At(6) != 1 || r.At(10) != 0xAA || r.At(13) != 1) return std::nullopt;
    return r.At(14) | r.At(15) << 8;
}

std::optional<Fp1QueryResult> Fp1QueryReply(const ToolReply& r)
{
    if (!r.Came()) return std::nullopt;
    Fp1QueryResult q;
    q.exists = r.Reaches(21) && r.At(6) == 1 && r.At(13) == 1 && r.At(14) == 0;
    if (q.exists) q.count = r.Be16(20);
    return q;
}

bool SifReplyGood(const ToolReply& r)
{
    return r.Came() && r.At(0) == SIF_REPLY_LEN && r.Reaches(16) && r.At(16) == 'a';
}

bool PieceArrived(const ToolReply& r, std::size_t length)
{
    return r.Came() && length > 0 && r.Reaches(3 + length);
}
