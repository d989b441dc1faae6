#pragma once
// CDIB: the background picture, a Windows bitmap (BMP) file: the 14-byte file header ("BM",
// file size, two reserved words, bits offset), then the information header, the colour table
// and the pixel bits. The packed bitmap held is the file from byte 14 on, as far as the file
// header's file size reaches.
//
// Every field is checked before it is trusted, in 64-bit arithmetic, so a damaged or hostile
// file is refused, never read beyond what was read from it:
//   - the file size: at least the headers, and no more than the file really holds;
//   - the header size: an information header of 40 bytes or one of its longer forms (52, 56,
//     108, 124), within the packed bitmap;
//   - width 1..PICTURE_MAX_SIDE, height 1..PICTURE_MAX_SIDE either way up (negative: top row
//     first);
//   - bits per pixel 1, 4, 8, 16, 24 or 32, uncompressed (bit-field masks and run-length forms
//     are refused);
//   - colours used: at most 2^bits for up to 8 bits per pixel, at most 256 otherwise;
//   - the bits: colour table and every row of the picture inside the packed bitmap; an image
//     size field of 0 becomes the rows' size, a nonzero one must cover the rows and fit.
// The file header's bits offset is not used: the bits follow the colour table.
//
// One thread at a time (the user-interface thread).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

inline constexpr std::size_t BMP_FILE_HEADER_SIZE = 14;
inline constexpr std::size_t BMP_INFO_HEADER_SIZE = 40;
inline constexpr std::int64_t PICTURE_MAX_SIDE = 32768;
// The largest picture file held.
inline constexpr std::int64_t PICTURE_FILE_MAX = 256LL * 1024 * 1024;

// Why the last Open refused a file.
enum class DibError {
    None,
    CannotOpen,
    NotBitmap,      // shorter than 14 bytes or not "BM"
    FileSize,       // file size field below the headers or beyond the file
    HeaderSize,
    Width,
    Height,
    BitCount,
    Compression,
    Colours,
    BitsExtent,     // colour table or rows beyond the packed bitmap, or a bad image size
};

class CDIB {
public:
    struct Info {
        std::int32_t width = 0;
        std::int32_t height = 0;        // as stored: negative for a top-down picture
        std::uint16_t bitCount = 0;
        std::uint32_t colours = 0;      // entries of the colour table
        std::uint32_t imageSize = 0;    // the image size field after Open
        std::size_t bitsOffset = 0;     // of the bits in the packed bitmap
        std::size_t stride = 0;         // bytes of one row
    };

    CDIB() = default;
    virtual ~CDIB() = default;

    // Loads the picture file: 1 when it was loaded; 0 when it is refused or unreadable (then
    // no picture is held, LastError says why).
    int Open(const std::filesystem::path& file);
    // Drops the picture.
    void Close();
    bool HasPicture() const { return !packed_.empty(); }

    // The pixel bits inside the packed bitmap; null without a picture.
    const std::uint8_t* GetBits() const;
    const Info& Header() const { return info_; }
    std::span<const std::uint8_t> Packed() const { return packed_; }
    // The colour table's 4-byte entries (blue, green, red, 0).
    std::span<const std::uint8_t> ColourTable() const;
    DibError LastError() const { return error_; }

    // Checks a packed bitmap (file byte 14 on) as Open does; fills `info` and sets the image
    // size field when it is 0. DibError::None when it may be drawn.
    static DibError Validate(std::vector<std::uint8_t>& packed, Info& info);

private:
    std::vector<std::uint8_t> packed_;
    Info info_;
    DibError error_ = DibError::None;
};
