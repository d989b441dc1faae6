/*
 * Checks how event replies of controllers and readers become 100-byte message records, and the
 * steps around that: the PC time stamp, the repair of year byte 101, the date check and the
 * records the program makes itself. Conversion brings the different reply layouts to one, with
 * second, minute, hour, weekday, day, month and year at positions 3 to 9, where the year repair
 * and the date check then look for them. Expected records are given as the positions they fill,
 * and all other bytes must be 0.
 */
#include "records/MessageRecord.h"
#include "protocol/NetworkForm.h"

#include "RecordsFixture.h"

#include <gtest/gtest.h>

using recordstest::At;
using recordstest::Hex;
using recordstest::Pc;
using recordstest::Sparse;
using testsupport::FromHex;

namespace {

MessageRecord Convert(const char* replyHex, EventSource source, const platform::LocalTime& pc = Pc())
{
    const auto reply = FromHex(replyHex);
    return ConvertControllerEvent(EventReply(reply), source, pc);
}

EventSource Source(std::int32_t form, std::uint8_t node, bool tcp, std::int32_t type)
{
    EventSource s;
    s.networkForm = form;
    s.node = node;
    s.tcpNode = tcp;
    s.nodeType = type;
    return s;
}

// Second 40, minute 15, hour 8, weekday 7, day 1, month 3, year 8. The replies carry second 30
// instead, so the event's time and the PC's cannot be mistaken for each other in a result.
constexpr const char* kStamp = "28 0F 08 07 01 03 08";

// A form 1 event: LEN, DID 5, code 9, source 1, 30 s 15 min 8 h Saturday 1 March 2008, user 300,
// duty type 1, then card and other bytes 10..1F.
constexpr const char* kForm1 =
    "20 05 09 01 1E 0F 08 07 01 03 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
// The same reply without its byte 1, the node number 05; everything after it moves down by one.
constexpr const char* kForm1Dropped =
    "20 09 01 1E 0F 08 07 01 03 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
// Only the first byte differs from kForm1: 1D hex is 29. The reply is as long as before, so the
// layout must follow from the LEN byte and not from the number of bytes received.
constexpr const char* kForm1Len29 =
    "1D 05 09 01 1E 0F 08 07 01 03 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
constexpr const char* kForm1Len29Dropped =
    "1D 09 01 1E 0F 08 07 01 03 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";

struct ConversionCase {
    const char* name;
    EventSource source;
    const char* reply;
    // The whole record as hex, not just the converted part, so a byte written to a wrong place
    // fails the case as well.
    std::string want;
};

} // namespace

TEST(MessageRecord, ControllerEventLayouts)
{
    // The plain drop removes reply byte 1. Type 8 with LEN 32 and type 16 with LEN 29 also copy
    // positions 21 to 26 to 40 and put 72 71 at 94; type 8 with LEN 29 does not, so both values
    // decide. The nine-byte form drops node and code, puts reply byte 13 (0B) at position 1 and
    // adds a byte at 10, so that user 01 2C stands at 11 and 12 as in the other layout. Position
    // 97 holds the node (0C) for form 0 without TCP/IP, otherwise 64 hex.
    const ConversionCase cases[] = {
        {"form 1, LEN 32, type 8: card bytes repeated, 72 71", Source(NET_FORM_5XX_6XXE, 5, false, 8), kForm1,
         Sparse({{0, kForm1Dropped}, {40, "15 16 17 18 19 1A"}, {79, kStamp}, {94, "72 71 01 64 01"}})},
        {"form 1, LEN 32, type 9: plain drop", Source(NET_FORM_5XX_6XXE, 5, false, 9), kForm1,
         Sparse({{0, kForm1Dropped}, {79, kStamp}, {96, "01 64 01"}})},
        {"form 1, LEN 29, type 16: repeated", Source(NET_FORM_5XX_6XXE, 5, false, 16), kForm1Len29,
         Sparse({{0, kForm1Len29Dropped}, {40, "15 16 17 18 19 1A"}, {79, kStamp}, {94, "72 71 01 64 01"}})},
        {"form 1, LEN 29, type 8: plain drop", Source(NET_FORM_5XX_6XXE, 5, false, 8), kForm1Len29,
         Sparse({{0, kForm1Len29Dropped}, {79, kStamp}, {96, "01 64 01"}})},
        {"form 0, code 0x30 from node 12: the nine-byte form", Source(NET_FORM_318E, 12, false, 0),
         "1C 0C 30 02 1E 0F 08 07 01 03 08 01 2C 0B 40 00 A0 A1 A2",
         Sparse({{0, "1C 0B 02 1E 0F 08 07 01 03 08 02 01 2C 0B 40 00 A0 A1 A2"}, {79, kStamp}, {96, "02 0C 02"}})},
        {"form 0 over TCP/IP: drop one", Source(NET_FORM_318E, 12, true, 0),
         "1C 0C 09 02 1E 0F 08 07 01 03 08 00 01 2C 20",
         Sparse({{0, "1C 09 02 1E 0F 08 07 01 03 08 00 01 2C 20"}, {79, kStamp}, {96, "02 64 01"}})},
        {"form 0, other code: unchanged", Source(NET_FORM_318E, 12, false, 0),
         "1C 0C 31 02 1E 0F 08 07 01 03 08 00 01 2C 20",
         Sparse({{0, "1C 0C 31 02 1E 0F 08 07 01 03 08 00 01 2C 20"}, {79, kStamp}, {96, "00 0C 00"}})},
        {"form 2: the nine-byte form", Source(NET_FORM_2, 3, false, 0), "1C 03 30 02 1E 0F 08 07 01 03 08 01 2C 0B",
         Sparse({{0, "1C 0B 02 1E 0F 08 07 01 03 08 02 01 2C 0B"}, {79, kStamp}, {96, "02 64 02"}})},
        {"form 3: the nine-byte form", Source(NET_FORM_3, 3, true, 0), "1C 03 30 02 1E 0F 08 07 01 03 08 01 2C 0B",
         Sparse({{0, "1C 0B 02 1E 0F 08 07 01 03 08 02 01 2C 0B"}, {79, kStamp}, {96, "02 64 02"}})},
        {"a form no dialog offers: as forms 2 and 3", Source(7, 3, false, 0), "1C 03 30 02 1E 0F 08 07 01 03 08 01 2C 0B",
         Sparse({{0, "1C 0B 02 1E 0F 08 07 01 03 08 02 01 2C 0B"}, {79, kStamp}, {96, "02 64 02"}})},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(Convert(c.reply, c.source)), c.want) << c.name;
}

TEST(MessageRecord, LongReplyKeepsShiftedBytesButNot94And95)
{
    // A reply that fills the record and beyond: byte i of the buffer holds i.
    std::vector<std::uint8_t> reply(104);
    for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<std::uint8_t>(i);
    reply[0] = 0xA0;
    // These are the two roads that drop one byte: form 1, and form 0 over TCP/IP.
    for (const std::int32_t form : {NET_FORM_5XX_6XXE, NET_FORM_318E}) {
        const MessageRecord r =
            ConvertControllerEvent(EventReply(reply), Source(form, 4, form == NET_FORM_318E, 0), Pc());
        // Byte 1 is gone and the rest has moved down by one, right up to position 78, the last
        // before the PC time stamp at 79 to 85.
        EXPECT_EQ(r[1], 2) << form;
        EXPECT_EQ(r[78], 79) << form;
        EXPECT_EQ(r[93], 94) << form;
        // The drop moved reply bytes 95 and 96 here; they are cleared after it.
        EXPECT_EQ(r[94], 0) << form;
        EXPECT_EQ(r[95], 0) << form;
        EXPECT_EQ(r[99], 100) << form; // reply byte 100, shifted in from past the record
    }
    // Unchanged form 0 layout: the reply's own 94 and 95 are cleared as well.
    const MessageRecord r = ConvertControllerEvent(EventReply(reply), Source(NET_FORM_318E, 4, false, 0), Pc());
    EXPECT_EQ(r[93], 93);
    EXPECT_EQ(r[94], 0);
    EXPECT_EQ(r[95], 0);
    EXPECT_EQ(r[99], 99);
}

TEST(MessageRecord, ReaderEventLayouts)
{
    const auto r537 = FromHex("1E 04 47 0A 01 1E 0F 08 07 01 03 08 00 01 2C 20");
    // Reader replies have one more byte in front than controller replies, so two go: 04 and 47.
    // The arguments 4 and 9 come out in the other order, 9 at position 96 and 4 at 97, followed by
    // the last argument.
    EXPECT_EQ(Hex(ConvertReaderEvent(EventReply(r537), 4, 9, 1, Pc())),
              Sparse({{0, "1E 0A 01 1E 0F 08 07 01 03 08 00 01 2C 20"}, {79, kStamp}, {96, "09 04 01"}}));

    const auto r316 = FromHex("1E 04 47 30 02 1E 0F 08 07 01 03 08 01 2C 0B 40");
    // After the two bytes are dropped, this one is rearranged like the nine-byte form of a
    // controller: 0B moves to position 1, and the user lands at 11 and 12.
    EXPECT_EQ(Hex(ConvertReaderEvent(EventReply(r316), 4, 9, 2, Pc())),
              Sparse({{0, "1E 0B 02 1E 0F 08 07 01 03 08 02 01 2C 0B 40"}, {79, kStamp}, {96, "09 04 02"}}));

    // No year rule on this road: 101 stays.
    const auto y101 = FromHex("1E 04 47 0A 01 1E 0F 08 07 01 03 65");
    EXPECT_EQ(ConvertReaderEvent(EventReply(y101), 4, 9, 1, Pc())[9], 101);
}

TEST(MessageRecord, PcTimeThatIsNoCalendarTimeIsFF)
{
    MessageRecord r;
    // Month 0 spoils the whole stamp: all seven bytes become FF, including those whose values were
    // good.
    StampPcTime(r, MSG_PC_TIME_EVENT, At(2008, 0, 1, 8, 15, 40, 7));
    EXPECT_EQ(Hex(r), Sparse({{79, "FF FF FF FF FF FF FF"}}));
}

TEST(MessageRecord, YearByte101)
{
    struct Case {
        const char* name;
        int weekday, day, month, pcYear;
        int want;
    };
    // A year byte of 101 is replaced by the year, among the PC's and its two neighbours, in which
    // the day and month fall on the stated weekday, 1 being Sunday. 31 December is a Thursday in
    // 2009 but a Wednesday, weekday 4, in 2008, so the byte becomes 8. If none fits, as for a
    // Monday 1 March around 2008 (Thursday, Saturday, Sunday), the PC year is taken.
    const Case cases[] = {
        {"the PC year matches first", 7, 1, 3, 2008, 8},
        {"the year before: Wednesday 31 December 2008", 4, 31, 12, 2009, 8},
        {"the year after: Thursday 1 January 2009", 5, 1, 1, 2008, 9},
        {"29 February read in 2006: no year has it, the PC year", 6, 29, 2, 2006, 6},
        {"no weekday matches (a Monday): the PC year", 2, 1, 3, 2008, 8},
        {"month 13 matches nothing", 1, 1, 13, 2008, 8},
    };
    for (const auto& c : cases) {
        MessageRecord r;
        r[6] = static_cast<std::uint8_t>(c.weekday);
        r[7] = static_cast<std::uint8_t>(c.day);
        r[8] = static_cast<std::uint8_t>(c.month);
        r[9] = 101;
        ApplyYearByte101(r, c.pcYear);
        EXPECT_EQ(r[9], c.want) << c.name;
        EXPECT_EQ(r[7], c.day) << c.name; // never normalised
        EXPECT_EQ(r[8], c.month) << c.name;
    }
    MessageRecord other;
    // Only 101 sets off the search. 100 stays as it is, although the date check below refuses it.
    other[9] = 100;
    ApplyYearByte101(other, 2008);
    EXPECT_EQ(other[9], 100);
}

TEST(MessageRecord, DateCheck)
{
    struct Case {
        const char* name;
        std::size_t position;
        std::uint8_t value;
        bool valid;
    };
    // Each limit is tried from both sides where it matters. The fields are checked one by one and
    // not against each other: day 31 makes the date 31 March 2008, a Monday, yet it passes with
    // weekday 7.
    const Case cases[] = {
        {"good", 3, 59, true},       {"second 60", 3, 60, false}, {"minute 59", 4, 59, true},
        {"minute 60", 4, 60, false}, {"hour 23", 5, 23, true},    {"hour 24", 5, 24, false},
        {"weekday 0", 6, 0, false},  {"weekday 7", 6, 7, true},   {"weekday 8", 6, 8, false},
        {"day 0", 7, 0, false},      {"day 31", 7, 31, true},     {"day 32", 7, 32, false},
        {"month 0", 8, 0, false},    {"month 12", 8, 12, true},   {"month 13", 8, 13, false},
        {"year 99", 9, 99, true},    {"year 100", 9, 100, false},
    };
    for (const auto& c : cases) {
        MessageRecord r;
        const auto good = FromHex("1E 0F 08 07 01 03 08");
        std::copy(good.begin(), good.end(), r.bytes.begin() + 3);
        // A single byte of a valid time is replaced, so a refusal can only come from that field.
        r[c.position] = c.value;
        EXPECT_EQ(IsEventDateValid(r), c.valid) << c.name;
    }
}

TEST(MessageRecord, SystemRecordGolden)
{
    // The PC time appears twice, at 3 as the event's time and at 80, one position later than in
    // converted events. The event code follows the first at position 10, and the node number is at
    // 96.
    EXPECT_EQ(Hex(MakeSystemRecord(7, EV_NODE_LOST, Pc())),
              Sparse({{3, "28 0F 08 07 01 03 08 16"}, {80, kStamp}, {96, "07"}}));
    EXPECT_EQ(Hex(MakeSystemRecord(254, EV_NODE_BACK, At(2011, 12, 31, 23, 59, 59, 7))),
              Sparse({{3, "3B 3B 17 07 1F 0C 0B 17"}, {80, "3B 3B 17 07 1F 0C 0B"}, {96, "FE"}}));
}
