/*
 * Maps a panel's event text to a code by prefix comparison against a fixed table. The lookup
 * compares raw bytes over a row's own length, so case and blanks count, and it depends on the
 * compile-time check of the row lengths below.
 */
#include "monitor/QrvEventTable.h"

#include <cstring>

constexpr std::array<QrvEventRow, QRV_EVENT_ROWS> QrvEventTable{{
    {"DI/O On", 0},
    {"DI/O Off", 1},
    {"AI/O Low", 2},
    {"AI/O High", 3},
    {"AI/O RTN", 4},
    {"Door Status", 5},
    {"Arm/Alarm", 6},
    {"User Access", 7},
    {"Egress", 8},
    {"ALARM", 9},
    {"ARM", 10},
    {"DISARM", 11},
    {"PANIC       ", 12},
    {"EMERGENCY   ", 13},
    {"FIRE        ", 14},
    {"TEMP ALARM", 15},
    {"ZONE1 ALARM", 16},
    {"ZONE2 ALARM", 17},
    {"ZONE3 ALARM", 18},
    {"ZONE4 ALARM", 19},
    {"ZONE5 ALARM", 20},
    {"ZONE6 ALARM", 21},
    {"ZONE7 ALARM", 22},
    {"ZONE8 ALARM", 23},
    {"EXT_ZONE1", 24},
    {"EXT_ZONE2", 25},
    {"EXT_ZONE3", 26},
    {"EXT_ZONE4", 27},
    {"EXT_ZONE5", 28},
    {"EXT_ZONE6", 29},
    {"EXT_ZONE7", 30},
    {"EXT_ZONE8", 31},
    {"PANIC  ALARM", 12},
    {"PANICRECOVER", 0x8C},
    {"GAS    ALARM", 14},
    {"GAS  RECOVER", 0x8E},
    {"ZONE1RECOVER", 0x90},
    {"ZONE2RECOVER", 0x91},
    {"ZONE3RECOVER", 0x92},
    {"ZONE4RECOVER", 0x93},
    {"ZONE1  ALARM", 16},
    {"ZONE2  ALARM", 17},
    {"ZONE3  ALARM", 18},
    {"ZONE4  ALARM", 19},
    {"ZONE5  ALARM", 20},
    {"ZONE6  ALARM", 21},
    {"ZONE7  ALARM", 22},
    {"ZONE8  ALARM", 23},
}};

namespace {
constexpr bool RowsFitEventText()
{
    // An empty row would compare zero bytes and so match any text, and a row over 12 characters
    // would make memcmp read past the caller's text.
    for (const QrvEventRow& r : QrvEventTable)
        if (r.text.empty() || r.text.size() > QRV_EVENT_TEXT_SIZE) return false;
    return true;
}
static_assert(RowsFitEventText(), "an event text is compared over at most 12 characters");
} // namespace

std::uint16_t LookUpQrvEvent(const std::uint8_t* text12)
{
    // The counter is tested before it is decremented, so the body sees 47 down to 0 although the
    // type is unsigned. "GAS  RECOVER" fails at 47 to 36 and matches at 35, giving 0x8E.
    for (std::size_t i = QRV_EVENT_ROWS; i-- > 0;) {
        const std::string_view row = QrvEventTable[i].text;
        if (std::memcmp(text12, row.data(), row.size()) == 0) return QrvEventTable[i].code;
    }
    return QRV_EVENT_UNKNOWN;
}
