// The template records, the FP1 image, the request data of every template command and the
// reply checks, direct and relayed, with replies one byte short.

#include "server/tools/fingerprint/TemplateCommands.h"
#include "server/tools/fingerprint/TemplateRecords.h"
#include "server/tools/fingerprint/TemplateTransfer.h"

#include "protocol/CommandCodes.h"
#include "tests/support/Hex.h"
#include "tests/tools/fingerprint/ToolTestReplies.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <numeric>

using testsupport::FromHex;
using testsupport::ToHex;
using toolstest::Reply;

namespace {

ToolReply MakeReply(const std::string& hex, bool relayed)
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> buf{};
    const auto b = FromHex(hex);
    std::copy(b.begin(), b.end(), buf.begin());
    return ToolReply(buf, !b.empty(), relayed);
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> d, bool shortByOne)
{
    if (shortByOne) d.pop_back();
    return d;
}

} // namespace

TEST(TemplateIndex, FieldsPerCommand)
{
    struct Case {
        std::uint8_t cmd, op;
        int index;
        std::uint16_t field;
    };
    const Case cases[] = {
        {CMD_FP_WRITE_TEMPLATE, 0, 0, 9999},     {CMD_FP_WRITE_TEMPLATE, 0, 1, 1},
        {CMD_FP_WRITE_TEMPLATE, 0, 9999, 9999},  {CMD_FP_READ_TEMPLATE, 0, 19999, 19999},
        {CMD_FP_READ_TEMPLATE, 0, 0, 9999},      {CMD_FP_MODULE, MOD_FP1_DELETE, 0, 9999},
        {CMD_FP_MODULE, MOD_SIF_DELETE, 0, 9999}, {CMD_FP_MODULE, MOD_SIF_DELETE, 19999, 19999},
        {CMD_FP_MODULE, MOD_FPD_DELETE, 0, 0},   {CMD_FP_MODULE, MOD_FPD_DELETE, 9999, 9999},
        {CMD_FP_MODULE, MOD_FP1_QUERY, 0, 0},    {CMD_FP_MODULE, MOD_FP1_QUERY, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateIndexField(c.cmd, c.op, c.index), c.field) << int(c.cmd) << "/" << int(c.op) << " " << c.index;

    EXPECT_EQ(TemplateIndexText("Index ", 3, 0, 2), "Index :003:0000.2");
    EXPECT_EQ(TemplateIndexText("Index ", 3, 9999 / 2, 9999 % 2 + 1), "Index :003:4999.2");
    EXPECT_EQ(TemplateIndexText("Delete", 254, 9999, 1), "Delete:254:9999.1");
}

TEST(TemplateCommands, SubCommandsByteForByte)
{
    struct Case {
        const char* name;
        TemplateData data;
        const char* hex;
    };
    const Case cases[] = {
        {"fpd prepare download", FpdPrepareDownload(), "00 25 01 00 06 00 00 00 00 00 28 54"},
        {"fpd prepare", FpdPrepare(), "00 20 12 01 00 00 00 00 00 00 28 5B"},
        {"fpd delete 0", FpdDelete(0), "00 54 00 00 00 00 00 00 00 00 28 7C"},
        {"fpd delete 0x1234 LE", FpdDelete(0x1234), "00 54 34 12 00 00 00 00 00 00 28 C2"},
        {"fp1 delete 0", Fp1Delete(0), "01 83 27 0F 00 00 00 00 00 00"},
        {"fp1 delete 300", Fp1Delete(300), "01 83 01 2C 00 00 00 00 00 00"},
        {"fp1 delete all", Fp1Delete(-1), "01 84 00 00 00 00 00 00 00 00"},
        {"fp1 count", Fp1Count(), "01 78 00 00 00 00 00 00 00 00"},
        {"fp1 query 0", Fp1Query(0), "01 7D 00 00 00 00 00"},
        {"fp1 query 19999", Fp1Query(19999), "01 7D 4E 1F 00 00 00"},
        {"sif mode 0", SifSetMode('0'), "01 00 00 00 00 00 00 00 30 84"},
        {"sif mode 1", SifSetMode('1'), "01 00 00 00 00 00 00 00 31 84"},
        {"sif delete 0", SifDelete(0), "16 00 00 27 0F 00 00 00 00 00"},
        {"sif delete 2", SifDelete(2), "16 00 00 00 02 00 00 00 00 00"},
        {"sif delete all", SifDeleteAll(), "17 00 00 00 00 00 00 00 00 00"},
        {"fp1 commit 0", Fp1Commit(0), "88 27 0F"},
        {"fp1 first piece", Fp1FirstPieceRead(5), "88 00 05 00 00 00 00"},
        {"fp1 piece read", Fp1PieceRead(1400, 32), "00 05 78 00 20 00 00"},
        {"chunk read", ChunkRead(0, 3), "27 0F 03"},
        {"show text", ShowText("Completed !     ", 50),
         "20 10 43 6F 6D 70 6C 65 74 65 64 20 21 20 20 20 20 20 00 32"},
        {"show text 1500", ShowText("Update Database!", 1500),
         "20 10 55 70 64 61 74 65 20 44 61 74 61 62 61 73 65 21 05 DC"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHex(c.data), ToHex(FromHex(c.hex))) << c.name;

    const std::uint8_t piece[] = {0xA1, 0xA2};
    EXPECT_EQ(ToHex(Fp1PieceWrite(1400, piece)), "00 05 78 00 02 A1 A2");
    EXPECT_EQ(ToHex(ChunkWrite(19999, 1, piece)), "4E 1F 01 A1 A2");
}

TEST(TemplateRecords, Fp1ImageGolden)
{
    std::array<std::uint8_t, FP1_TEMPLATE_SIZE> t{};
    for (std::size_t j = 0; j < t.size(); ++j) t[j] = static_cast<std::uint8_t>(j < FP1_PART_A ? 1 : 2);
    const Fp1TemplateImage img = MakeFp1TemplateImage(t);
    EXPECT_EQ(ToHex(img.data(), 3), "55 AA 01");
    // Part A: 0xFF + 1024 x 1 = 0x04FF; part B: 0xFF + 408 x 2 = 0x042F.
    EXPECT_EQ(ToHex(img.data() + 1025, 6), "01 FF 04 55 AA 02");
    EXPECT_EQ(ToHex(img.data() + 1437, 3), "02 2F 04");
    EXPECT_EQ(Fp1TemplateFromImage(img), t);
    Fp1TemplateImage bad = img;
    bad[1438] ^= 1;
    EXPECT_FALSE(Fp1TemplateFromImage(bad));
    bad = img;
    bad[1028] = 0;
    EXPECT_FALSE(Fp1TemplateFromImage(bad));
}

TEST(TemplateRecords, LayoutsAgainstTheFixtures)
{
    std::ifstream in(std::string(TEMPLATE_DATA_DIR) + "/three.fpd", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(file.size(), 3 * FPD_RECORD_SIZE);
    // Built from its chunks, overlaps included, index 0 stored as 9999.
    TemplateRecord rec(TemplateModule::Fpd);
    for (int k = 0; k < TEMPLATE_CHUNKS; ++k) {
        auto c = rec.Chunk(k);
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = static_cast<std::uint8_t>(9999 * 3 + (200 * static_cast<std::size_t>(k) + i) * 7);
    }
    rec.SetIndex(0);
    EXPECT_EQ(rec.IndexField(), 9999);
    EXPECT_TRUE(std::equal(rec.Bytes().begin(), rec.Bytes().end(), file.begin()));

    TemplateRecord sif(TemplateModule::Sif);
    sif.SetIndex(3);
    EXPECT_EQ(ToHex(sif.Bytes().data(), 5), "03 00 01 01 AA");
    EXPECT_EQ(sif.Chunk(3).data() - sif.Bytes().data(), 4 + 3 * 192);
    TemplateRecord fp1(TemplateModule::Fp1);
    fp1.SetIndex(19999);
    EXPECT_EQ(ToHex(fp1.Bytes().data(), 5), "1F 4E 00 00 AA");
    EXPECT_EQ(fp1.Size(), 2048u);
    EXPECT_EQ(fp1.Bytes()[2047], 0xAA);

    EXPECT_EQ(TemplateModuleOf(5), TemplateModule::Fpd);
    EXPECT_EQ(TemplateModuleOf(15), TemplateModule::Fp1);
    EXPECT_EQ(TemplateModuleOf(17), TemplateModule::Sif);
    EXPECT_FALSE(TemplateModuleOf(4));
}

TEST(TemplateReplies, DirectRelayedAndOneByteShort)
{
    // Count reply data from position 3: 6 = 1, 10 = 0xAA, 13 = 1, count 0x0102 LE at 14..15.
    const std::vector<std::uint8_t> count{0, 0, 0, 1, 0, 0, 0, 0xAA, 0, 0, 1, 0x02, 0x01};
    // Query reply: 6 = 1, 13 = 1, 14 = 0, count BE 0x0203 at 20..21.
    std::vector<std::uint8_t> query(19, 0);
    query[3] = 1, query[10] = 1, query[17] = 2, query[18] = 3;
    // SIF: 'a' at 16, LEN 22.
    std::vector<std::uint8_t> sif(18, 0);
    sif[13] = 'a';
    for (bool relayed : {false, true}) {
        SCOPED_TRACE(relayed ? "relayed" : "direct");
        EXPECT_EQ(Fp1ModuleCount(MakeReply(Reply(1, RSP_DATA, count, relayed), relayed)), 0x0102);
        EXPECT_FALSE(Fp1ModuleCount(MakeReply(Reply(1, RSP_DATA, Cut(count, true), relayed), relayed)));
        auto badMark = count;
        badMark[7] = 0xAB;
        EXPECT_FALSE(Fp1ModuleCount(MakeReply(Reply(1, RSP_DATA, badMark, relayed), relayed)));

        const auto q = Fp1QueryReply(MakeReply(Reply(1, RSP_DATA, query, relayed), relayed));
        ASSERT_TRUE(q);
        EXPECT_TRUE(q->exists);
        EXPECT_EQ(q->count, 0x0203);
        const auto shortQ = Fp1QueryReply(MakeReply(Reply(1, RSP_DATA, Cut(query, true), relayed), relayed));
        ASSERT_TRUE(shortQ);
        EXPECT_FALSE(shortQ->exists);
        EXPECT_FALSE(Fp1QueryReply(MakeReply("", relayed)));

        EXPECT_TRUE(SifReplyGood(MakeReply(Reply(1, RSP_ERROR, sif, relayed), relayed)));   // code not examined
        auto notA = sif;
        notA[13] = 'b';
        EXPECT_FALSE(SifReplyGood(MakeReply(Reply(1, RSP_ACK, notA, relayed), relayed)));
        EXPECT_FALSE(SifReplyGood(MakeReply(Reply(1, RSP_ACK, Cut(sif, true), relayed), relayed)));

        // A piece of 32 bytes from position 4: LEN 37 direct; relayed the outer LEN is 38.
        std::vector<std::uint8_t> piece(33, 0x11);
        EXPECT_TRUE(PieceArrived(MakeReply(Reply(1, RSP_DATA, piece, relayed), relayed), 32));
        EXPECT_FALSE(PieceArrived(MakeReply(Reply(1, RSP_DATA, Cut(piece, true), relayed), relayed), 32));
    }
}
