#include "server/tools/network/McuProgramFile.h"

#include <algorithm>

std::optional<McuProgramFile> McuProgramFile::Parse(std::span<const std::uint8_t> file)
{
    if (file.size() < MCU_PROGRAM_HEADER_SIZE) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(file[10] | file[11] << 8);
    if (n > MCU_PROGRAM_MAX_PAYLOAD || n > file.size() - MCU_PROGRAM_HEADER_SIZE) return std::nullopt;
    McuProgramFile p;
    p.payload.assign(file.begin() + MCU_PROGRAM_HEADER_SIZE, file.begin() + MCU_PROGRAM_HEADER_SIZE + n);
    return p;
}

std::uint16_t McuProgramFile::Sum() const
{
    unsigned sum = 0;
    for (std::uint8_t b : payload) sum += b;
    return static_cast<std::uint16_t>(sum);
}

std::vector<McuProgramBlock> McuProgramFile::Blocks() const
{
    std::vector<McuProgramBlock> blocks;
    std::size_t pos = 0;
    while (pos < payload.size()) {
        if (payload[pos] == MCU_PROGRAM_SKIPPED_BYTE) {
            ++pos;
            continue;
        }
        const std::size_t k = std::min(payload.size() - pos, MCU_PROGRAM_BLOCK_MAX);
        blocks.push_back({static_cast<std::uint16_t>(pos), static_cast<std::uint8_t>(k)});
        pos += k;
    }
    return blocks;
}
