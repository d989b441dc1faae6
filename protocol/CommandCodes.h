#pragma once
// Command codes: the CTL byte after the node number in a request. What a code means depends on
// the kind of device addressed, and the families reuse byte values (0x30 is
// CMD_WRITE_HELP_CODES to a door or fingerprint controller, CMD_MCU_STOP_SCAN to a 318E and
// CMD_NFRDR_OUTPUT_OFF to a network reader; nothing in the frame tells them apart), so these
// are plain constants grouped by family rather than one enum.

#include <cstdint>

// Common to several device kinds.
inline constexpr std::uint8_t CMD_RELAY = 0x47;            // wraps a request for a node behind a 318E
inline constexpr std::uint8_t CMD_POLL_EVENT = 0x25;       // oldest stored event (forms 0, 1)
inline constexpr std::uint8_t CMD_POLL_EVENT_NET = 0x41;   // the same in forms 2, 3
inline constexpr std::uint8_t CMD_DELETE_EVENT = 0x37;     // "DEL": pairs with 0x25
inline constexpr std::uint8_t CMD_DELETE_EVENT_NET = 0x40; // "DEL": pairs with 0x41
inline constexpr std::uint8_t CMD_SET_CLOCK = 0x28;        // s, m, h, weekday, day, month, year % 100
inline constexpr std::uint8_t CMD_SET_CLOCK_ALT = 0x23;    // the same for node types 9, 10, 11, 16
inline constexpr std::uint8_t CMD_READ_PARAMETERS = 0x12;
inline constexpr std::uint8_t CMD_WRITE_PARAMETERS = 0x20;
inline constexpr std::uint8_t CMD_READ_HELP_CODES = 0x1C;
inline constexpr std::uint8_t CMD_WRITE_HELP_CODES = 0x30;
inline constexpr std::uint8_t CMD_READ_ALARM_DAY = 0x18;
inline constexpr std::uint8_t CMD_WRITE_ALARM_DAY = 0x34;
inline constexpr std::uint8_t CMD_CLEAR_RECORDS = 0x2D;    // "DELALL"
inline constexpr std::uint8_t CMD_READ_HL_UNITS = 0x15;

// The network controller 318E.
inline constexpr std::uint8_t CMD_MCU_READ_NODE_TABLE = 0x29;
inline constexpr std::uint8_t CMD_MCU_STOP_SCAN = 0x30;
inline constexpr std::uint8_t CMD_MCU_START_SCAN = 0x2F;
inline constexpr std::uint8_t CMD_MCU_READ_IO_POINT = 0x22;
inline constexpr std::uint8_t CMD_MCU_WRITE_IO_POINT = 0x42;
inline constexpr std::uint8_t CMD_MCU_STOP_SEQUENCE = 0x2C;
inline constexpr std::uint8_t CMD_MCU_CLEAR_MESSAGES = 0x32;
inline constexpr std::uint8_t CMD_MCU_PREPARE_SCAN_PROGRAM = 0x3A;
inline constexpr std::uint8_t CMD_MCU_QUERY_SCAN_READY = 0x4E;
inline constexpr std::uint8_t CMD_MCU_QUERY_SEQUENCE_READY = 0x4F;
inline constexpr std::uint8_t CMD_MCU_WRITE_SCAN_BLOCK = 0x3B;
inline constexpr std::uint8_t CMD_MCU_CONFIRM_SCAN_BLOCK = 0x4C;
inline constexpr std::uint8_t CMD_MCU_WRITE_SEQUENCE_BLOCK = 0x45;
inline constexpr std::uint8_t CMD_MCU_CONFIRM_SEQUENCE_BLOCK = 0x49;
inline constexpr std::uint8_t CMD_MCU_FINISH_SCAN_PROGRAM = 0x39;
inline constexpr std::uint8_t CMD_MCU_FINISH_SEQUENCE_PROGRAM = 0x2B;
inline constexpr std::uint8_t CMD_MCU_READ_CLOCK = 0x24;
inline constexpr std::uint8_t CMD_MCU_SET_CLOCK = 0x44;
inline constexpr std::uint8_t CMD_MCU_READ_CONFIG = 0x26;
inline constexpr std::uint8_t CMD_MCU_WRITE_CONFIG = 0x46;
inline constexpr std::uint8_t CMD_MCU_READ_CHANNEL_STATUS = 0x27;
inline constexpr std::uint8_t CMD_MCU_READ_RCU_PAUSE = 0x55;
inline constexpr std::uint8_t CMD_MCU_WRITE_RCU_PAUSE = 0x56;

// A network reader behind a 316 node.
inline constexpr std::uint8_t CMD_NFRDR_READ_PARAMETERS = 0x20;
inline constexpr std::uint8_t CMD_NFRDR_SET_NODE_ID = 0x21;
inline constexpr std::uint8_t CMD_NFRDR_SET_DOOR_NUMBER = 0x22;
inline constexpr std::uint8_t CMD_NFRDR_SET_OPTIONS = 0x23;
inline constexpr std::uint8_t CMD_NFRDR_SET_DOOR_TIME = 0x24;
inline constexpr std::uint8_t CMD_NFRDR_SET_BELL_TIME = 0x25;
inline constexpr std::uint8_t CMD_NFRDR_SET_DEVICE_TIME = 0x26;
inline constexpr std::uint8_t CMD_NFRDR_SET_ARMING_DELAY = 0x27;
inline constexpr std::uint8_t CMD_NFRDR_SET_ALARM_DELAY = 0x28;
inline constexpr std::uint8_t CMD_NFRDR_SET_PASSWORD = 0x2A;
inline constexpr std::uint8_t CMD_NFRDR_SET_CARD_OFFSET = 0x45;
inline constexpr std::uint8_t CMD_NFRDR_READ_STATUS = 0x2B;
inline constexpr std::uint8_t CMD_NFRDR_DOOR_CLOSE = 0x2C;
inline constexpr std::uint8_t CMD_NFRDR_DOOR_OPEN = 0x2D;
inline constexpr std::uint8_t CMD_NFRDR_OUTPUT_OFF = 0x30;
inline constexpr std::uint8_t CMD_NFRDR_OUTPUT_ON = 0x31;
inline constexpr std::uint8_t CMD_NFRDR_DISARM = 0x32;
inline constexpr std::uint8_t CMD_NFRDR_ARM = 0x33;

// The fingerprint reader family (node types 5, 8, 15, 17).
inline constexpr std::uint8_t CMD_FP_READ_RECORD_LIMIT = 0x50;
inline constexpr std::uint8_t CMD_FP_WRITE_RECORD_LIMIT = 0x51;
inline constexpr std::uint8_t CMD_FP_READ_OPTIONS = 0x55;
inline constexpr std::uint8_t CMD_FP_WRITE_OPTIONS = 0x56;
inline constexpr std::uint8_t CMD_FP_WRITE_PARAMETERS = 0x40;
inline constexpr std::uint8_t CMD_FP_READ_STANDBY_TEXT = 0x5F;
inline constexpr std::uint8_t CMD_FP_WRITE_STANDBY_TEXT = 0x5E;
inline constexpr std::uint8_t CMD_FP_SHOW_TEXT = 0x6D;
inline constexpr std::uint8_t CMD_FP_SET_SCANNING = 0x6B;
inline constexpr std::uint8_t CMD_FP_MODULE = 0x52;
inline constexpr std::uint8_t CMD_FP_WRITE_TEMPLATE = 0x53;
inline constexpr std::uint8_t CMD_FP_READ_TEMPLATE = 0x54;

// The door controller of the parameter sheet.
inline constexpr std::uint8_t CMD_RDB_READ_APB = 0x5A;
inline constexpr std::uint8_t CMD_RDB_WRITE_APB = 0x59;
inline constexpr std::uint8_t CMD_RDB_READ_RELAY_LINKS = 0x1B;
inline constexpr std::uint8_t CMD_RDB_WRITE_RELAY_LINKS = 0x24;
inline constexpr std::uint8_t CMD_RDB_READ_PULSE_TIMES = 0x63;
inline constexpr std::uint8_t CMD_RDB_WRITE_PULSE_TIMES = 0x62;
inline constexpr std::uint8_t CMD_RDB_READ_DI_LINKS = 0x17;
inline constexpr std::uint8_t CMD_RDB_WRITE_DI_LINKS = 0x35;
inline constexpr std::uint8_t CMD_RDB_READ_PARKING = 0x14;
inline constexpr std::uint8_t CMD_RDB_WRITE_PARKING_TOTAL = 0x38;
inline constexpr std::uint8_t CMD_RDB_WRITE_PARKING_STATE = 0x39;

// Sub-commands carried inside CMD_FP_MODULE to a reader's template module.
inline constexpr std::uint8_t MOD_FPD_PREPARE_DOWNLOAD = 0x25; // type 5
inline constexpr std::uint8_t MOD_FPD_PREPARE = 0x20;          // type 5
inline constexpr std::uint8_t MOD_FPD_DELETE = 0x54;           // type 5
inline constexpr std::uint8_t MOD_FP1_DELETE = 0x83;           // types 8, 15
inline constexpr std::uint8_t MOD_FP1_DELETE_ALL = 0x84;       // types 8, 15
inline constexpr std::uint8_t MOD_FP1_COUNT = 0x78;            // types 8, 15
inline constexpr std::uint8_t MOD_FP1_QUERY = 0x7D;            // types 8, 15
inline constexpr std::uint8_t MOD_SIF_SET_MODE = 0x01;         // type 17
inline constexpr std::uint8_t MOD_SIF_DELETE = 0x16;           // type 17
inline constexpr std::uint8_t MOD_SIF_DELETE_ALL = 0x17;       // type 17

// The data of the delete commands, and of CMD_CLEAR_RECORDS.
inline constexpr char DELETE_EVENT_DATA[] = "DEL";
inline constexpr char CLEAR_RECORDS_DATA[] = "DELALL";
