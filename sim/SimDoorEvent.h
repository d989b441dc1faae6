#pragma once
// Builds the data of a realistic door event: what a poll reply of a door controller carries
// after DID and code, in the layout of SimConstants.h (SIM_EVENT_DATA_SIZE bytes).

#include "platform/Clock.h"
#include "sim/SimConstants.h"

#include <cstdint>
#include <vector>

// The fields of a door event besides its time.
struct SimDoorEvent {
    std::uint8_t source = SIM_EVENT_SOURCE;   // the door or reader that saw it
    std::uint8_t detail = 0;                  // event detail byte
    std::uint16_t user = SIM_EVENT_USER;      // user (card) number
    std::uint8_t dutyType = 0;                // 0..7, keyed in at the reader
    bool notForAttendance = false;
};

// The event data for time `t`. The time bytes are taken as given (a test may build an
// invalid date on purpose); the weekday is computed from the date when the date is a real
// Gregorian one, else t.weekday is used. Any thread.
std::vector<std::uint8_t> MakeDoorEventData(const platform::LocalTime& t, const SimDoorEvent& event = {});

// The weekday (1 = Sunday .. 7) of a Gregorian date; 0 when the date does not exist.
int SimWeekdayOf(int year, int month, int day);
