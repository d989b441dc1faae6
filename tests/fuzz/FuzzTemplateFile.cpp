// A template file (.fpd, .FP1, .SIF) as the download reads it, record by record, and the
// 1440-byte image in which an FP1 template travels. The first byte picks the module.
#include "server/tools/fingerprint/TemplateRecords.h"

#include <algorithm>
#include <cstring>

bool FuzzTemplateFile(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return false;
    const auto m = static_cast<TemplateModule>(data[0] % 3);
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    Fp1TemplateFromImage(file);
    TemplateRecord rec(m);
    const std::size_t records = file.size() / rec.Size();
    for (std::size_t i = 0; i < records; ++i) {
        std::memcpy(rec.Bytes().data(), file.data() + i * rec.Size(), rec.Size());
        (void)rec.IndexField();
        if (m == TemplateModule::Fp1) {
            std::array<std::uint8_t, FP1_TEMPLATE_SIZE> t{};
            std::copy_n(rec.Fp1Template().begin(), t.size(), t.begin());
            (void)MakeFp1TemplateImage(t);
        } else {
            for (int k = 0; k < 4; ++k) (void)rec.Chunk(k);
        }
    }
    return records > 0;
}
