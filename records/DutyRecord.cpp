/*
 * Translates attendance records between their stored bytes and a struct, and applies time stamps
 * to them. A stamp enters through UpdateDutyRecord, which first settles the flags and the two
 * state bytes, then either hands the time to MergeDutyTime or places it in a slot chosen by duty
 * type. Both methods share the same slot array but give its positions different meanings. Nothing
 * here touches a file: the caller decodes, updates and encodes.
 */
#include "records/DutyRecord.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

static_assert(std::endian::native == std::endian::little, "attendance files are little-endian");

namespace {

// memcpy is used because the byte buffer need not be aligned for T; a cast pointer would require
// that.
template <class T>
T Get(const std::uint8_t* p, std::size_t at)
{
    T v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

template <class T>
void Put(std::uint8_t* p, std::size_t at, T v)
{
    std::memcpy(p + at, &v, sizeof v);
}

// Target slot of each duty type of method 1.
constexpr int kTypeSlot[8] = {0, 7, 8, 9, 5, 6, 3, 4};

} // namespace

DutyRecord DutyRecord::Decode(const std::uint8_t* b)
{
    DutyRecord r;
    r.total = Get<float>(b, 0);
    r.state4 = b[4];
    r.byte5 = b[5];
    r.count = Get<std::uint16_t>(b, 6);
    r.other = Get<float>(b, 8);
    r.undo = Get<std::int16_t>(b, 12);
    r.lastMinutes = Get<std::int16_t>(b, 14);
    r.lastSlot = b[16];
    r.lastType = b[17];
    r.carried18 = Get<std::uint16_t>(b, 18);
    r.carried20 = Get<std::uint16_t>(b, 20);
    r.carried22 = Get<std::uint16_t>(b, 22);
    r.state24 = b[24];
    r.flags = b[25];
    r.carried26 = Get<std::uint16_t>(b, 26);
    for (int i = 0; i < DUTY_SLOTS; ++i) r.slots[i] = Get<std::int16_t>(b, 28 + 2 * i);
    return r;
}

void DutyRecord::Encode(std::uint8_t* b) const
{
    Put(b, 0, total);
    b[4] = state4;
    b[5] = byte5;
    Put(b, 6, count);
    Put(b, 8, other);
    Put(b, 12, undo);
    Put(b, 14, lastMinutes);
    b[16] = lastSlot;
    b[17] = lastType;
    Put(b, 18, carried18);
    Put(b, 20, carried20);
    Put(b, 22, carried22);
    b[24] = state24;
    b[25] = flags;
    Put(b, 26, carried26);
    for (int i = 0; i < DUTY_SLOTS; ++i) Put(b, 28 + 2 * i, slots[i]);
}

// Fields not set here keep their defaults: slots 1, 2, 8 and 9 are 0, and lastMinutes is -1, so
// the first method 1 stamp after conversion is not taken for a repeat.
DutyRecord DutyRecord::FromOld(const std::uint8_t* b)
{
    DutyRecord r;
    r.total = 1.0f;
    r.carried18 = Get<std::uint16_t>(b, 0);
    r.carried20 = Get<std::uint16_t>(b, 2);
    r.carried22 = Get<std::uint16_t>(b, 4);
    r.slots[0] = Get<std::int16_t>(b, 6);
    r.slots[3] = Get<std::int16_t>(b, 8);
    r.slots[4] = Get<std::int16_t>(b, 10);
    r.slots[5] = Get<std::int16_t>(b, 12);
    r.slots[6] = Get<std::int16_t>(b, 14);
    r.slots[7] = Get<std::int16_t>(b, 16);
    r.state24 = b[18];
    r.flags = b[19];
    r.carried26 = Get<std::uint16_t>(b, 20);
    return r;
}

void MergeDutyTime(DutyRecord& r, int minutes)
{
    const auto m = static_cast<std::int16_t>(minutes);
    if (r.count == 0) {
        r.slots[0] = m;
        r.count = 1;
        return;
    }
    if (m == r.slots[0]) return;
    std::int16_t candidate = m;
    // An earlier time takes slot 0, and the time it displaces then competes for slots 1 to 7.
    if (m < r.slots[0]) {
        candidate = r.slots[0];
        r.slots[0] = m;
    }
    for (int i = 7; i >= 1; --i)
        if (r.slots[i] == candidate) return;
    // Walking down from slot 7, each smaller entry is swapped out and carried on, and what is left
    // at the end is dropped. Stamps 480, 720, 600 and 800 on a new record leave slots 5 to 7 as
    // 600, 720, 800, and count at 6, because the last stamp alone makes three exchanges.
    for (int i = 7; i >= 1; --i) {
        if (r.slots[i] < candidate) {
            std::swap(r.slots[i], candidate);
            if (r.count < DUTY_MAX_COUNT) ++r.count;
        }
    }
}

void UpdateDutyRecord(DutyRecord& r, int minutes, int dutyType, std::int32_t method)
{
    r.flags &= 0x82;
    if (r.flags & 0x80) {
        if (r.state24 == 9) {
            r.total = 0;
            r.state24 = 0;
        }
        if (r.state4 == 9) {
            r.other = 0;
            r.state4 = 0;
        }
    }
    if (method != DUTY_METHOD_BY_TYPE) {
        MergeDutyTime(r, minutes);
        return;
    }

    const auto m = static_cast<std::int16_t>(minutes);
    // After a stamp at 480, one at 484 is still a repeat and one at 485 is new. A repeat of the
    // same type returns before lastMinutes changes, so the window runs from the first stamp.
    if (r.lastMinutes != -1 && std::abs(r.lastMinutes - minutes) < 5) {
        if (r.lastType == dutyType) return;
        // Another type within 5 minutes: the first stamp was a mistake; give its slot back.
        // lastSlot comes from the file, so only a real slot is written.
        if (r.undo != -1 && r.lastSlot < DUTY_SLOTS) r.slots[r.lastSlot] = r.undo;
    }
    r.lastType = static_cast<std::uint8_t>(dutyType);
    r.lastMinutes = m;
    if (dutyType < 0 || dutyType > 7) return;

    const int target = kTypeSlot[dutyType];
    const std::int16_t old = r.slots[target];
    // Type 6 writes slot 3 and type 7 slot 4; the time replaced there moves to slot 1 or 2. With
    // type 6 at 720 and then 900, slot 3 holds 900, slot 1 holds 720, and slot 7 keeps 720 if it
    // was empty before.
    if (dutyType == 6) r.slots[1] = old;
    if (dutyType == 7) r.slots[2] = old;
    r.undo = old;
    r.lastSlot = static_cast<std::uint8_t>(target);
    r.slots[target] = m;
    if (dutyType == 6 && r.slots[7] == 0) r.slots[7] = m;
    if (dutyType == 7 && r.slots[0] == 0) r.slots[0] = m;
}
