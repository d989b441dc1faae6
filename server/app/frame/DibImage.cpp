/*
 * Converts a DIB of any handled depth to 32-bit RGB, one pixel at a time, putting the top row
 * first whatever the stored order.
 */
#include "server/app/frame/DibImage.h"

QImage DibToImage(const CDIB& dib)
{
    if (!dib.HasPicture()) return {};
    const CDIB::Info& h = dib.Header();
    const int width = h.width;
    const int rows = h.height < 0 ? -h.height : h.height;
    const bool bottomUp = h.height > 0;
    const std::uint8_t* bits = dib.GetBits();
    const auto table = dib.ColourTable();
    // Each table entry takes four bytes, blue first, so 64 bytes make 16 colours.
    const std::size_t colours = table.size() / 4;

    auto paletteColour = [&](std::size_t index) -> QRgb {
        if (index >= colours) return qRgb(0, 0, 0);
        const std::uint8_t* e = table.data() + 4 * index;
        return qRgb(e[2], e[1], e[0]);
    };

    QImage image(width, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y) {
        // With 100 bottom-up rows, output row 0 reads stored row 99.
        const std::uint8_t* row = bits + static_cast<std::size_t>(bottomUp ? rows - 1 - y : y) * h.stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (h.bitCount) {
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            case 1: out[x] = paletteColour((row[x / 8] >> (7 - x % 8)) & 1); break;
            case 4: out[x] = paletteColour((row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F); break;
            case 8: out[x] = paletteColour(row[x]); break;
            case 16: {
                const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
                // Scales five bits to eight: 31 gives 255, 16 gives 131.
                out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
                break;
            }
            case 24: out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            default: out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]); break;
            }
        }
    }
    return image;
}
