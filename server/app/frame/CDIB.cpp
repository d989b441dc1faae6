/*
 * Reads a bitmap file into one buffer and lets the rest of the program look into it. Open checks
 * the file header and size, reads the remainder into a local buffer and passes that to Validate,
 * which works out the layout. Buffer and layout become members together only when every check
 * passes, and the accessors rely on that pair matching.
 */
#include "server/app/frame/CDIB.h"

#include "platform/ByteOrder.h"

#include <cstring>
#include <fstream>

namespace {

bool KnownHeaderSize(std::uint32_t size)
{
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

constexpr std::uint32_t BI_RGB = 0;

} // namespace

DibError CDIB::Validate(std::vector<std::uint8_t>& packed, Info& info)
{
    info = Info{};
    const std::int64_t total = static_cast<std::int64_t>(packed.size());
    // The fields below are read at fixed offsets up to byte 35, so 40 bytes must be there first.
    if (total < static_cast<std::int64_t>(BMP_INFO_HEADER_SIZE)) return DibError::HeaderSize;
    const std::uint32_t headerSize = platform::GetLe32(packed.data());
    if (!KnownHeaderSize(headerSize) || headerSize > total) return DibError::HeaderSize;

    const std::int64_t width = static_cast<std::int32_t>(platform::GetLe32(packed.data() + 4));
    const std::int64_t height = static_cast<std::int32_t>(platform::GetLe32(packed.data() + 8));
    const std::uint16_t bits = platform::GetLe16(packed.data() + 14);
    const std::uint32_t compression = platform::GetLe32(packed.data() + 16);
    const std::uint32_t imageSize = platform::GetLe32(packed.data() + 20);
    const std::uint32_t coloursUsed = platform::GetLe32(packed.data() + 32);

    if (width < 1 || width > PICTURE_MAX_SIDE) return DibError::Width;
    // In 64 bits even the lowest 32-bit height can be negated without overflow; -200 gives 200
    // rows.
    const std::int64_t rows = height < 0 ? -height : height;
    if (rows < 1 || rows > PICTURE_MAX_SIDE) return DibError::Height;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return DibError::BitCount;
    if (compression != BI_RGB) return DibError::Compression;

    std::int64_t colours = 0;
    if (coloursUsed != 0) {
        // 4 bits per pixel allow 16 entries. A zero count means the full table up to 8 bits, and
        // no table above that.
        const std::int64_t limit = bits <= 8 ? (std::int64_t{1} << bits) : 256;
        if (coloursUsed > limit) return DibError::Colours;
        colours = coloursUsed;
    } else if (bits <= 8) {
        colours = std::int64_t{1} << bits;
    }

    // Rows are padded to whole 4-byte units: 24 bits at width 5 is 120 bits, (120 + 31) / 32 = 4
    // units, 16 bytes.
    const std::int64_t stride = ((bits * width + 31) / 32) * 4;
    const std::int64_t rowsBytes = stride * rows;
    // A 40-byte header with 256 colours puts the bits at 40 + 1024 = 1064.
    const std::int64_t bitsOffset = headerSize + 4 * colours;
    // The offset is tested first, so the subtraction cannot go negative.
    if (bitsOffset > total || rowsBytes > total - bitsOffset) return DibError::BitsExtent;
    if (imageSize != 0 && (imageSize < rowsBytes || imageSize > total - bitsOffset)) return DibError::BitsExtent;
    if (imageSize == 0) platform::PutLe32(packed.data() + 20, static_cast<std::uint32_t>(rowsBytes));

    info.width = static_cast<std::int32_t>(width);
    info.height = static_cast<std::int32_t>(height);
    info.bitCount = bits;
    info.colours = static_cast<std::uint32_t>(colours);
    info.imageSize = platform::GetLe32(packed.data() + 20);
    info.bitsOffset = static_cast<std::size_t>(bitsOffset);
    info.stride = static_cast<std::size_t>(stride);
    return DibError::None;
}

int CDIB::Open(const std::filesystem::path& file)
{
    // The old picture goes before anything can fail, so a refused file leaves none held.
    Close();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error_ = DibError::CannotOpen;
        return 0;
    }
    std::uint8_t head[BMP_FILE_HEADER_SIZE];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head) || head[0] != 'B' || head[1] != 'M') {
        error_ = DibError::NotBitmap;
        return 0;
    }
    // The file's real length bounds what the size field may claim.
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the length < 0 test below catches.
    const std::int64_t length = static_cast<std::int64_t>(in.tellg());
    const std::int64_t fileSize = platform::GetLe32(head + 2);
    if (length < 0 || fileSize > length || fileSize > PICTURE_FILE_MAX ||
        fileSize < static_cast<std::int64_t>(BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE)) {
        error_ = DibError::FileSize;
        return 0;
    }
    // The size is at least 54 by now, so the subtraction cannot wrap.
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(fileSize) - BMP_FILE_HEADER_SIZE);
    in.seekg(static_cast<std::streamoff>(BMP_FILE_HEADER_SIZE), std::ios::beg);
    in.read(reinterpret_cast<char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (in.gcount() != static_cast<std::streamsize>(packed.size())) {
        error_ = DibError::FileSize;
        return 0;
    }
    Info info;
    error_ = Validate(packed, info);
    if (error_ != DibError::None) return 0;
    packed_ = std::move(packed);
    info_ = info;
    return 1;
}

// Leaves error_ alone, so LastError still tells the result of the last Open.
void CDIB::Close()
{
    packed_.clear();
    // clear alone keeps the capacity; this asks for the memory back.
    packed_.shrink_to_fit();
    info_ = Info{};
}

const std::uint8_t* CDIB::GetBits() const
{
    return packed_.empty() ? nullptr : packed_.data() + info_.bitsOffset;
}

std::span<const std::uint8_t> CDIB::ColourTable() const
{
    if (packed_.empty()) return {};
    // The table starts right after the header, whose size is read again from the buffer because
    // Info does not keep it.
    const std::size_t header = platform::GetLe32(packed_.data());
    return std::span<const std::uint8_t>(packed_).subspan(header, 4 * static_cast<std::size_t>(info_.colours));
}
