/*
 * Checks the byte layout of the 48-byte attendance record and the two ways in which a stamp
 * changes it. Layout tests compare the encoded bytes as hex. Stamp tests start from a new record,
 * feed it times in minutes after midnight through MergeDutyTime or UpdateDutyRecord, and compare
 * the slots and the bookkeeping fields. What one stamp leaves for the next is kept in the record
 * itself, so the order of the stamps matters.
 */
#include "records/DutyRecord.h"

#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

std::string Encoded(const DutyRecord& r)
{
    std::uint8_t b[DUTY_RECORD_SIZE];
    r.Encode(b);
    return ToHex(b, sizeof b);
}

int Minutes(int hour, int minute) { return hour * 60 + minute; }

struct Stamp {
    int minutes;
    int type;
};

// Feeds the stamps in the given order into one record, so that each sees what the earlier ones
// left behind.
DutyRecord Apply(const std::vector<Stamp>& stamps, std::int32_t method)
{
    DutyRecord r = DutyRecord::New();
    for (const Stamp& s : stamps) UpdateDutyRecord(r, s.minutes, s.type, method);
    return r;
}

using Slots = std::array<std::int16_t, DUTY_SLOTS>;

} // namespace

TEST(DutyRecord, NewRecordGolden)
{
    // The four FF bytes at offset 12 mean that a new record is not just zeros: filling a file with
    // zeros would not give new records.
    EXPECT_EQ(Encoded(DutyRecord::New()),
              "00 00 00 00 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 "
              "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(DutyRecord, DecodeEncodeKeepsEveryByte)
{
    std::vector<std::uint8_t> bytes(DUTY_RECORD_SIZE);
    // The factor is odd, so the 48 values all differ modulo 256 and two swapped or dropped bytes
    // cannot go unnoticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x11 * i + 3);
    const DutyRecord r = DutyRecord::Decode(bytes.data());
    EXPECT_EQ(Encoded(r), ToHex(bytes));
    // Slot 0 lies at offset 28, low byte first. Bytes DF and F0 give F0DF hex, which is negative
    // as a 16-bit number, so the sign is covered too.
    EXPECT_EQ(r.slots[0], static_cast<std::int16_t>(bytes[28] | bytes[29] << 8));
}

TEST(DutyRecord, OldRecordConversionGolden)
{
    // The six leading bytes go to offset 18 and the four bytes 09 82 07 08 to offset 24. Of the
    // six two-byte times the first goes to offset 28 and the other five to offsets 34 to 43,
    // leaving a gap of two empty slots. The last six bytes, AA to FF, are dropped.
    const auto old = FromHex("01 02 03 04 05 06 E0 01 10 02 20 03 30 04 40 05 50 06 09 82 07 08 AA BB CC DD EE FF");
    EXPECT_EQ(Encoded(DutyRecord::FromOld(old.data())),
              "00 00 80 3F 00 00 00 00 00 00 00 00 FF FF FF FF 00 00 01 02 03 04 05 06 "
              "09 82 07 08 E0 01 00 00 00 00 10 02 20 03 30 04 40 05 50 06 00 00 00 00");
}

TEST(DutyRecord, MergeDutyTimeSequences)
{
    struct Case {
        const char* name;
        std::vector<int> stamps;
        Slots slots;
        int count;
    };
    // Slot 0 keeps the earliest time; later ones fill up from slot 7 downwards, in rising order.
    // In the first case 480 takes slot 0 and 720 slot 7; then 470 takes slot 0 and pushes 480 out
    // to slot 6. In the last case eight times compete for slots 1 to 7, and 500, the lowest, falls
    // out. A repeated time changes neither slots nor count.
    const Case cases[] = {
        {"08:00, 12:00, 07:50", {480, 720, 470}, {470, 0, 0, 0, 0, 0, 480, 720, 0, 0}, 3},
        {"one stamp", {480}, {480, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"the earliest again", {480, 480}, {480, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"a later time again", {480, 720, 720}, {480, 0, 0, 0, 0, 0, 0, 720, 0, 0}, 2},
        {"the earlier slot 0 again after a new earliest", {480, 470, 480}, {470, 0, 0, 0, 0, 0, 0, 480, 0, 0}, 2},
        // A time between two kept ones moves the lower one down: two exchanges, count + 2.
        {"a time in the middle", {480, 600, 720, 650}, {480, 0, 0, 0, 0, 600, 650, 720, 0, 0}, 6},
        {"more than seven later times: the latest seven, count at most 8",
         {400, 500, 510, 520, 530, 540, 550, 560, 570},
         {400, 510, 520, 530, 540, 550, 560, 570, 0, 0},
         8},
    };
    for (const auto& c : cases) {
        DutyRecord r = DutyRecord::New();
        for (const int m : c.stamps) MergeDutyTime(r, m);
        EXPECT_EQ(r.slots, c.slots) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
    }
}

TEST(DutyRecord, ByDutyTypeSequences)
{
    struct Case {
        const char* name;
        std::vector<Stamp> stamps;
        Slots slots;
        int undo, lastMinutes, lastSlot, lastType;
    };
    // Each type has its slot: 0 to 0, 1 to 7, 2 to 8, 3 to 9, 4 to 5, 5 to 6, 6 to 3 and 7 to 4.
    // The undo field holds what the slot had before the last stamp. Three minutes after a stamp,
    // the same type is ignored and another type first restores the slot; five minutes after, the
    // stamp counts by itself. So 1020 then 1025 leaves 1025 in slot 7 and 1020 in undo.
    const Case cases[] = {
        {"type 1 at 17:00, type 1 again at 17:03: the second is ignored",
         {{Minutes(17, 0), 1}, {Minutes(17, 3), 1}}, {0, 0, 0, 0, 0, 0, 0, 1020, 0, 0}, 0, 1020, 7, 1},
        {"type 1 at 17:00, type 2 at 17:03: the first is undone",
         {{Minutes(17, 0), 1}, {Minutes(17, 3), 2}}, {0, 0, 0, 0, 0, 0, 0, 0, 1023, 0},
         0, 1023, 8, 2},
        {"type 1 at 17:00 and again at 17:05: both count",
         {{Minutes(17, 0), 1}, {Minutes(17, 5), 1}}, {0, 0, 0, 0, 0, 0, 0, 1025, 0, 0}, 1020, 1025, 7, 1},
        {"type 0 into slot 0", {{480, 0}}, {480, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 480, 0, 0},
        {"type 3 into slot 9", {{480, 3}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 480}, 0, 480, 9, 3},
        {"type 4 into slot 5", {{480, 4}}, {0, 0, 0, 0, 0, 480, 0, 0, 0, 0}, 0, 480, 5, 4},
        {"type 5 into slot 6", {{480, 5}}, {0, 0, 0, 0, 0, 0, 480, 0, 0, 0}, 0, 480, 6, 5},
        {"type 6: slot 3, the old slot 3 to slot 1, slot 7 when empty",
         {{700, 6}, {800, 6}}, {0, 700, 0, 800, 0, 0, 0, 700, 0, 0}, 700, 800, 3, 6},
        {"type 7: slot 4, the old slot 4 to slot 2, slot 0 when empty",
         {{700, 7}, {800, 7}}, {700, 0, 700, 0, 800, 0, 0, 0, 0, 0}, 700, 800, 4, 7},
    };
    for (const auto& c : cases) {
        const DutyRecord r = Apply(c.stamps, DUTY_METHOD_BY_TYPE);
        EXPECT_EQ(r.slots, c.slots) << c.name;
        EXPECT_EQ(r.undo, c.undo) << c.name;
        EXPECT_EQ(r.lastMinutes, c.lastMinutes) << c.name;
        EXPECT_EQ(r.lastSlot, c.lastSlot) << c.name;
        EXPECT_EQ(r.lastType, c.lastType) << c.name;
        // Only the merging method counts; stamps by type leave the count at 0.
        EXPECT_EQ(r.count, 0) << c.name;
    }
}

TEST(DutyRecord, UndoPutsTheEarlierValueBack)
{
    DutyRecord r = DutyRecord::New();
    // A value other than 0 in the slot tells putting it back apart from merely clearing it.
    r.slots[7] = 990;
    UpdateDutyRecord(r, Minutes(17, 0), 1, DUTY_METHOD_BY_TYPE);
    EXPECT_EQ(r.slots[7], 1020);
    EXPECT_EQ(r.undo, 990);
    UpdateDutyRecord(r, Minutes(17, 3), 2, DUTY_METHOD_BY_TYPE);
    EXPECT_EQ(r.slots[7], 990);
    EXPECT_EQ(r.slots[8], 1023);
}

TEST(DutyRecord, UndoIntoASlotNumberFromNoRealSlotWritesNothing)
{
    DutyRecord r = DutyRecord::New();
    r.lastMinutes = 1020;
    r.lastType = 1;
    r.undo = 55;
    // The stamps are two minutes apart and of different types, so the undo is due, but slots run
    // only from 0 to 9. The 55 must land nowhere, while the new stamp still reaches slot 8.
    r.lastSlot = 200; // from a damaged file
    UpdateDutyRecord(r, 1022, 2, DUTY_METHOD_BY_TYPE);
    EXPECT_EQ(r.slots, (Slots{0, 0, 0, 0, 0, 0, 0, 0, 1022, 0}));
}

TEST(DutyRecord, FlagRules)
{
    DutyRecord r = DutyRecord::New();
    // Only bits 7 and 1 survive an update: FF becomes 82 and, below, 7F becomes 02. A set bit 7
    // also clears the states and floats, which therefore start with values other than 0. One half
    // uses method 0 and the other the method by type, as the rule holds for both.
    r.flags = 0xFF;
    r.total = 7.5f;
    r.state24 = 9;
    r.other = 2.5f;
    r.state4 = 9;
    UpdateDutyRecord(r, 480, 0, 0);
    EXPECT_EQ(r.flags, 0x82);
    EXPECT_EQ(r.total, 0.0f);
    EXPECT_EQ(r.state24, 0);
    EXPECT_EQ(r.other, 0.0f);
    EXPECT_EQ(r.state4, 0);

    DutyRecord keep = DutyRecord::New();
    keep.flags = 0x7F; // bit 7 clear: the states and floats stay
    keep.total = 7.5f;
    keep.state24 = 9;
    UpdateDutyRecord(keep, 480, 0, DUTY_METHOD_BY_TYPE);
    EXPECT_EQ(keep.flags, 0x02);
    EXPECT_EQ(keep.total, 7.5f);
    EXPECT_EQ(keep.state24, 9);
}

TEST(DutyRecord, MethodOtherThan1IsMethod0)
{
    for (const std::int32_t method : {0, 2, -1}) {
        // By type, both stamps would go to slot 9. Slots 0 and 7 show that the type is ignored and
        // the times are merged.
        const DutyRecord r = Apply({{480, 3}, {720, 3}}, method);
        EXPECT_EQ(r.slots, (Slots{480, 0, 0, 0, 0, 0, 0, 720, 0, 0})) << method;
        EXPECT_EQ(r.count, 2) << method;
        EXPECT_EQ(r.lastMinutes, -1) << method;
    }
}
