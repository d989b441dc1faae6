#include "server/tools/fingerprint/TemplateRecords.h"

#include <algorithm>

std::optional<TemplateModule> TemplateModuleOf(int readerType)
{
    switch (readerType) {
    case 5: return TemplateModule::Fpd;
    case 8:
    case 15: return TemplateModule::Fp1;
    case 17: return TemplateModule::Sif;
    default: return std::nullopt;
    }
}

std::size_t TemplateRecordSize(TemplateModule m)
{
    switch (m) {
    case TemplateModule::Fpd: return FPD_RECORD_SIZE;
    case TemplateModule::Fp1: return FP1_RECORD_SIZE;
    case TemplateModule::Sif: return SIF_RECORD_SIZE;
    }
    return FP1_RECORD_SIZE;
}

TemplateRecord::TemplateRecord(TemplateModule m) : module_(m)
{
    buf_.fill(TEMPLATE_FILL);
}

void TemplateRecord::SetIndex(int index)
{
    const std::uint16_t field = AliasedIndex(index);
    buf_[0] = static_cast<std::uint8_t>(field & 0xFF);
    buf_[1] = static_cast<std::uint8_t>(field >> 8);
    if (module_ == TemplateModule::Fp1) buf_[2] = buf_[3] = 0;
    if (module_ == TemplateModule::Sif) buf_[2] = buf_[3] = 1;
}

std::span<std::uint8_t> TemplateRecord::Chunk(int k)
{
    if (module_ == TemplateModule::Sif)
        return {buf_.data() + SIF_CHUNK_OFFSET + SIF_CHUNK_SIZE * static_cast<std::size_t>(k), SIF_CHUNK_SIZE};
    return {buf_.data() + 2 + FPD_CHUNK_STEP * static_cast<std::size_t>(k), FPD_CHUNK_SIZE};
}

std::span<const std::uint8_t> TemplateRecord::Chunk(int k) const
{
    return const_cast<TemplateRecord*>(this)->Chunk(k);
}

std::uint16_t Fp1PartChecksum(std::span<const std::uint8_t> part)
{
    unsigned sum = 0xFF;
    for (std::uint8_t b : part) sum += b;
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

namespace {
void PutPart(Fp1TemplateImage& img, std::size_t at, std::span<const std::uint8_t> part)
{
    img[at] = 0x55;
    img[at + 1] = 0xAA;
    std::copy(part.begin(), part.end(), img.begin() + static_cast<std::ptrdiff_t>(at + 2));
    const std::uint16_t sum = Fp1PartChecksum(part);
    img[at + 2 + part.size()] = static_cast<std::uint8_t>(sum & 0xFF);
    img[at + 3 + part.size()] = static_cast<std::uint8_t>(sum >> 8);
}

bool PartHolds(std::span<const std::uint8_t> image, std::size_t at, std::size_t len)
{
    if (image[at] != 0x55 || image[at + 1] != 0xAA) return false;
    const std::uint16_t sum = Fp1PartChecksum(image.subspan(at + 2, len));
    return image[at + 2 + len] == (sum & 0xFF) && image[at + 3 + len] == (sum >> 8);
}
} // namespace

Fp1TemplateImage MakeFp1TemplateImage(std::span<const std::uint8_t, FP1_TEMPLATE_SIZE> tmpl)
{
    Fp1TemplateImage img{};
    PutPart(img, 0, tmpl.first(FP1_PART_A));
    PutPart(img, FP1_PART_A + 4, tmpl.subspan(FP1_PART_A, FP1_PART_B));
    return img;
}

std::optional<std::array<std::uint8_t, FP1_TEMPLATE_SIZE>> Fp1TemplateFromImage(std::span<const std::uint8_t> image)
{
    if (image.size() != FP1_IMAGE_SIZE || !PartHolds(image, 0, FP1_PART_A) ||
        !PartHolds(image, FP1_PART_A + 4, FP1_PART_B))
        return std::nullopt;
    std::array<std::uint8_t, FP1_TEMPLATE_SIZE> t{};
    std::copy_n(image.begin() + 2, FP1_PART_A, t.begin());
    std::copy_n(image.begin() + FP1_PART_A + 6, FP1_PART_B, t.begin() + FP1_PART_A);
    return t;
}
