// The picture loader: good pictures, a table of damaged ones, and random damage, all under
// the sanitizers in the asan build, so any read past the file shows.

#include "server/app/frame/CDIB.h"
#include "tests/support/TestEnv.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;

namespace {

// Builds small BMP files in memory, writes them to disk and checks what CDIB makes of them. Bmp
// lays out a consistent file from its fields, the tests spoil chosen bytes of the result, and
// Write hands the file to Open by its path. The byte offsets used by the edits are the ones Bytes
// writes to, so the two must change together. Multi-byte values go in low byte first, whatever the
// machine's own order.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The defaults give a 4 x 3 picture of 24 bits: rows of 12 bytes, so 14 + 40 + 36 = 90 bytes in
// all.
struct Bmp {
    std::int32_t width = 4;
    std::int32_t height = 3;
    std::uint16_t bits = 24;
    std::uint32_t coloursUsed = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t compression = 0;

    std::vector<std::uint8_t> Bytes() const
    {
        // Widened before the sign changes, since the lowest 32-bit height has no positive
        // counterpart in 32 bits.
        const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
        // Rows are padded to whole 4-byte units: 100 pixels of 24 bits are 2400 bits, (2400 + 31)
        // / 32 = 75 units, 300 bytes.
        const std::int64_t stride = ((static_cast<std::int64_t>(bits) * width + 31) / 32) * 4;
        // A count of 0 means the full table at 8 bits or fewer, 256 entries at 8 bits, and no
        // table above that.
        const std::int64_t colours = coloursUsed ? coloursUsed : (bits <= 8 ? (1 << bits) : 0);
        const std::size_t size = 14 + headerSize + 4 * colours + stride * rows;
        std::vector<std::uint8_t> b(size, 0);
        b[0] = 'B';
        b[1] = 'M';
        // Bytes 10 to 13, where a BMP holds its pixel offset, stay 0. The good cases still expect
        // the pixels straight after the header and colour table.
        Put32(b, 2, static_cast<std::uint32_t>(size));
        Put32(b, 14, headerSize);
        Put32(b, 18, static_cast<std::uint32_t>(width));
        Put32(b, 22, static_cast<std::uint32_t>(height));
        Put16(b, 26, 1);
        Put16(b, 28, bits);
        Put32(b, 30, compression);
        Put32(b, 34, imageSize);
        Put32(b, 46, coloursUsed);
        // A pattern that is not all zero, each byte being the low 8 bits of its own offset.
        for (std::size_t i = 14 + headerSize + 4 * colours; i < size; ++i) b[i] = static_cast<std::uint8_t>(i);
        return b;
    }
};

fs::path Write(const testsupport::TestEnv& env, const std::vector<std::uint8_t>& bytes)
{
    const fs::path p = env.DataDir() / "Server.bmp";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before a caller opens it. Each call replaces the previous Server.bmp.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
    return p;
}

} // namespace

TEST(Dib, GoodPictures)
{
    testsupport::TestEnv env;
    // One object takes all the pictures in turn, so each Open must also replace what the one
    // before left.
    CDIB dib;
    {
        Bmp b;
        b.width = 100;
        b.height = 50;
        ASSERT_EQ(dib.Open(Write(env, b.Bytes())), 1);
        EXPECT_EQ(dib.Header().imageSize, 15000u);   // an image size of 0 becomes the rows' size
        // Counted from the start of Packed, which leaves out the 14-byte file header.
        EXPECT_EQ(dib.Header().bitsOffset, 40u);
        EXPECT_EQ(dib.GetBits(), dib.Packed().data() + 40);
    }
    {
        Bmp b;
        b.bits = 8;
        ASSERT_EQ(dib.Open(Write(env, b.Bytes())), 1);
        EXPECT_EQ(dib.Header().colours, 256u);
        EXPECT_EQ(dib.GetBits() - dib.Packed().data(), 40 + 1024);
        EXPECT_EQ(dib.ColourTable().size(), 1024u);
    }
    {
        Bmp b;
        b.bits = 4;
        b.coloursUsed = 3;
        b.height = -3;   // top row first
        b.headerSize = 124;
        ASSERT_EQ(dib.Open(Write(env, b.Bytes())), 1);
        // Three colours of 4 bytes follow the 124-byte header.
        EXPECT_EQ(dib.GetBits() - dib.Packed().data(), 124 + 12);
        EXPECT_EQ(dib.Header().height, -3);
    }
    {
        // A file longer than its size field: the rest is not held.
        Bmp b;
        auto bytes = b.Bytes();
        const auto declared = bytes.size();
        // The size field still says 90 while the file has 190 bytes; 90 - 14 = 76 are kept.
        bytes.resize(bytes.size() + 100, 0xEE);
        ASSERT_EQ(dib.Open(Write(env, bytes)), 1);
        EXPECT_EQ(dib.Packed().size(), declared - 14);
    }
    dib.Close();
    EXPECT_FALSE(dib.HasPicture());
    EXPECT_EQ(dib.GetBits(), nullptr);
}

TEST(Dib, DamagedPicturesAreRefused)
{
    using Edit = std::function<void(std::vector<std::uint8_t>&)>;
    // A change through bmp comes before the layout, so sizes and table still agree with it; edit
    // changes finished bytes and leaves the rest as it was, which is how a field comes to
    // contradict the file.
    struct Case {
        const char* name;
        Bmp bmp;
        Edit edit;
        DibError error;
    };
    auto with = [](auto f) {
        Bmp b;
        f(b);
        return b;
    };
    const Edit none = [](std::vector<std::uint8_t>&) {};
    // Each row names the exact error, which pins down the check that must catch it. A width of
    // 0x7FFFFFFF is refused as a width, while 32768 passes that check and fails because its rows
    // of 98304 bytes are not there.
    const std::vector<Case> cases = {
        {"empty file", Bmp{}, [](auto& b) { b.clear(); }, DibError::NotBitmap},
        {"13 bytes", Bmp{}, [](auto& b) { b.resize(13); }, DibError::NotBitmap},
        {"not BM", Bmp{}, [](auto& b) { b[1] = 'A'; }, DibError::NotBitmap},
        {"file size beyond the file", Bmp{}, [](auto& b) { Put32(b, 2, static_cast<std::uint32_t>(b.size() + 1)); },
         DibError::FileSize},
        {"file size 4 GiB", Bmp{}, [](auto& b) { Put32(b, 2, 0xFFFFFFFF); }, DibError::FileSize},
        {"file size below the headers", Bmp{}, [](auto& b) { Put32(b, 2, 14 + 39); }, DibError::FileSize},
        {"file cut short", Bmp{}, [](auto& b) { b.resize(b.size() - 1); }, DibError::FileSize},
        {"core header", with([](Bmp& b) { b.headerSize = 12; }), none, DibError::HeaderSize},
        {"header size beyond the file", Bmp{}, [](auto& b) { Put32(b, 14, 0x7FFFFFF0); }, DibError::HeaderSize},
        {"header size 41", Bmp{}, [](auto& b) { Put32(b, 14, 41); }, DibError::HeaderSize},
        {"width 0", with([](Bmp& b) { b.width = 0; }), none, DibError::Width},
        {"width negative", Bmp{}, [](auto& b) { Put32(b, 18, 0xFFFFFFFC); }, DibError::Width},
        {"width huge", Bmp{}, [](auto& b) { Put32(b, 18, 0x7FFFFFFF); }, DibError::Width},
        {"height 0", with([](Bmp& b) { b.height = 0; }), none, DibError::Height},
        {"height INT32_MIN", Bmp{}, [](auto& b) { Put32(b, 22, 0x80000000); }, DibError::Height},
        {"bit count 0", Bmp{}, [](auto& b) { Put16(b, 28, 0); }, DibError::BitCount},
        {"bit count 2", Bmp{}, [](auto& b) { Put16(b, 28, 2); }, DibError::BitCount},
        {"bit count 64", Bmp{}, [](auto& b) { Put16(b, 28, 64); }, DibError::BitCount},
        {"run-length", with([](Bmp& b) {
             b.bits = 8;
             b.compression = 1;
         }),
         none, DibError::Compression},
        {"bit fields", with([](Bmp& b) {
             b.bits = 32;
             b.compression = 3;
         }),
         none, DibError::Compression},
        {"more colours than 8 bits hold", with([](Bmp& b) { b.bits = 8; }), [](auto& b) { Put32(b, 46, 257); },
         DibError::Colours},
        {"colours 2^32-1", with([](Bmp& b) { b.bits = 1; }), [](auto& b) { Put32(b, 46, 0xFFFFFFFF); },
         DibError::Colours},
        {"colour table past the end", with([](Bmp& b) {
             b.bits = 8;
             // The file has room for 2 entries; the edit claims 256, a count 8 bits allow, so only
             // the extent check can refuse it.
             b.coloursUsed = 2;
         }),
         [](auto& b) { Put32(b, 46, 256); }, DibError::BitsExtent},
        {"rows past the end", Bmp{}, [](auto& b) { Put32(b, 22, 4); }, DibError::BitsExtent},
        {"width makes rows past the end", Bmp{}, [](auto& b) { Put32(b, 18, 32768); }, DibError::BitsExtent},
        {"image size past the end", Bmp{}, [](auto& b) { Put32(b, 34, 0xFFFFFFF0); }, DibError::BitsExtent},
        {"image size below the rows", Bmp{}, [](auto& b) { Put32(b, 34, 10); }, DibError::BitsExtent},
    };
    testsupport::TestEnv env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = c.bmp.Bytes();
        c.edit(bytes);
        // A new object for each case, so neither an error nor a picture can be left over from the
        // last one.
        CDIB dib;
        EXPECT_EQ(dib.Open(Write(env, bytes)), 0);
        EXPECT_EQ(dib.LastError(), c.error);
        EXPECT_FALSE(dib.HasPicture());
        EXPECT_EQ(dib.GetBits(), nullptr);
    }
    CDIB dib;
    EXPECT_EQ(dib.Open(env.DataDir() / "missing.bmp"), 0);
    EXPECT_EQ(dib.LastError(), DibError::CannotOpen);
}

TEST(Dib, RandomDamageNeverReadsOutside)
{
    testsupport::TestEnv env;
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 rng(537);
    for (std::uint16_t bits : {1, 4, 8, 16, 24, 32}) {
        Bmp b;
        b.bits = bits;
        // Nine pixels leave padding at the end of the rows at all these depths but 32 bits: 27
        // bytes become 28 at 24 bits.
        b.width = 9;
        b.height = 5;
        const auto good = b.Bytes();
        for (int round = 0; round < 300; ++round) {
            auto bytes = good;
            const int flips = 1 + static_cast<int>(rng() % 4);
            for (int f = 0; f < flips; ++f) {
                // Mostly the headers, where the fields are.
                const std::size_t at = rng() % 3 ? rng() % std::min<std::size_t>(bytes.size(), 64) : rng() % bytes.size();
                // The new value is random too, so it may equal the old one, and two changes may
                // hit the same place.
                bytes[at] = static_cast<std::uint8_t>(rng());
            }
            // About one file in eight is also cut, to between 0 and size - 1 bytes, so an empty
            // file can occur.
            if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
            CDIB dib;
            // A refusal is a good outcome here; only accepted pictures have their extent checked.
            if (dib.Open(Write(env, bytes)) == 1) {
                const auto& h = dib.Header();
                const std::size_t rows = static_cast<std::size_t>(h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height);
                // Must come before the loop below: it ends the test when the rows would run past
                // the held bytes.
                ASSERT_LE(h.bitsOffset + h.stride * rows, dib.Packed().size());
                // Touch every byte the rows cover, so a bad extent shows under the sanitizers.
                unsigned sum = 0;
                for (std::size_t i = 0; i < h.stride * rows; ++i) sum += dib.GetBits()[i];
                (void)sum;
            }
        }
    }
}
