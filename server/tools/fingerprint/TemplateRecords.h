#pragma once
// The records of the fingerprint template files: a file is a plain sequence of records of its
// reader type, without header, in the order they were read. Each record holds its template
// index little-endian in bytes 0..1, index 0 (user 0, finger 1) stored as 9999 like the
// readers' own fields. A record is built in a 2048-byte buffer filled with 0xAA and written
// at its type's size, so the bytes no chunk covers keep 0xAA.
//   FpdTemplateRecord (type 5, 1024 bytes): four 212-byte chunks at 2, 202, 402, 602, each
//     overlapping the next by 12 bytes; 0xAA from 814.
//   Fp1TemplateRecord (types 8, 15, 2048 bytes): 0 in 2..3, the 1432-byte template at 4,
//     0xAA from 1436.
//   SifTemplateRecord (type 17, 772 bytes): 1 and 1 in 2..3, four 192-byte chunks from 4.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr std::size_t TEMPLATE_BUFFER_SIZE = 2048;
inline constexpr std::uint8_t TEMPLATE_FILL = 0xAA;
inline constexpr int TEMPLATE_INDEX_ZERO_FIELD = 9999;   // index 0 on the wire and in files
inline constexpr int TEMPLATE_CHUNKS = 4;

inline constexpr std::size_t FPD_RECORD_SIZE = 1024;
inline constexpr std::size_t FPD_CHUNK_SIZE = 212;
inline constexpr std::size_t FPD_CHUNK_STEP = 200;
inline constexpr std::size_t FPD_COMPARED_BYTES = 802;   // what a read-back must give back
inline constexpr std::size_t FP1_RECORD_SIZE = 2048;
inline constexpr std::size_t FP1_TEMPLATE_SIZE = 1432;
inline constexpr std::size_t FP1_TEMPLATE_OFFSET = 4;
inline constexpr std::size_t SIF_RECORD_SIZE = 772;
inline constexpr std::size_t SIF_CHUNK_SIZE = 192;
inline constexpr std::size_t SIF_CHUNK_OFFSET = 4;

// The three template modules of the reader types.
enum class TemplateModule { Fpd, Fp1, Sif };

// A reader type's module; none for the types without one (only 5, 8, 15, 17 have one).
std::optional<TemplateModule> TemplateModuleOf(int readerType);
std::size_t TemplateRecordSize(TemplateModule m);

// The index field of a record and of the aliased request fields: 9999 for index 0.
inline std::uint16_t AliasedIndex(int index)
{
    return static_cast<std::uint16_t>(index == 0 ? TEMPLATE_INDEX_ZERO_FIELD : index);
}

// A record being built or read: the 2048-byte buffer, of which the first Size() bytes are the
// file record.
class TemplateRecord {
public:
    explicit TemplateRecord(TemplateModule m);
    TemplateModule Module() const { return module_; }
    std::size_t Size() const { return TemplateRecordSize(module_); }
    std::span<std::uint8_t> Bytes() { return {buf_.data(), Size()}; }
    std::span<const std::uint8_t> Bytes() const { return {buf_.data(), Size()}; }

    // The index field as stored (9999 for index 0).
    std::uint16_t IndexField() const { return static_cast<std::uint16_t>(buf_[0] | buf_[1] << 8); }
    // Sets the index field (aliased) and the type's fixed bytes 2..3 (FP1: 0 0, SIF: 1 1).
    void SetIndex(int index);

    // Chunk k (0..3) of an FPD or SIF record: FPD 212 bytes at 2 + 200k, SIF 192 at 4 + 192k.
    std::span<std::uint8_t> Chunk(int k);
    std::span<const std::uint8_t> Chunk(int k) const;
    // The 1432-byte template of an FP1 record.
    std::span<std::uint8_t> Fp1Template() { return {buf_.data() + FP1_TEMPLATE_OFFSET, FP1_TEMPLATE_SIZE}; }
    std::span<const std::uint8_t> Fp1Template() const
    {
        return {buf_.data() + FP1_TEMPLATE_OFFSET, FP1_TEMPLATE_SIZE};
    }

private:
    TemplateModule module_;
    std::array<std::uint8_t, TEMPLATE_BUFFER_SIZE> buf_;
};

// The 1440-byte form in which an FP1 template is written: 0x55 0xAA, part A (1024 bytes), its
// checksum, 0x55 0xAA, part B (408 bytes), its checksum; a checksum is 0xFF plus the sum of the
// part's bytes, modulo 65536, little-endian.
inline constexpr std::size_t FP1_IMAGE_SIZE = 1440;
inline constexpr std::size_t FP1_PART_A = 1024;
inline constexpr std::size_t FP1_PART_B = 408;
using Fp1TemplateImage = std::array<std::uint8_t, FP1_IMAGE_SIZE>;
Fp1TemplateImage MakeFp1TemplateImage(std::span<const std::uint8_t, FP1_TEMPLATE_SIZE> tmpl);
std::uint16_t Fp1PartChecksum(std::span<const std::uint8_t> part);
// The template back out of an image whose markers and checksums hold; nothing otherwise.
std::optional<std::array<std::uint8_t, FP1_TEMPLATE_SIZE>> Fp1TemplateFromImage(std::span<const std::uint8_t> image);
