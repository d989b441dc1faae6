// Kestrin's pure tables: the hex entry, the DID box, the log lines, the port choice, the box
// values, the command line, the profile's folder and placement record.

#include "monitor/HexEntry.h"
#include "monitor/KestrinConnection.h"
#include "monitor/KestrinProfile.h"
#include "monitor/MonitorSettings.h"
#include "monitor/PortChoice.h"
#include "monitor/QrvStateFile.h"
#include "monitor/RequestLog.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// A row pairs typed text with the bytes BuildRequest should make of it, DID first. request only
// points at its text, so a string built at run time, such as expected100, must outlive the rows
// and stay unchanged while they are used.
struct HexCase {
    const char* name;
    std::string text;
    const char* request;   // with DID 1
};

TEST(HexEntry, RequestsFromTypedText)
{
    // 150 pairs are 300 characters, well inside the 399 that are read, so the cut to 100 values
    // comes from the limit on values and not from the limit on text.
    std::string pairs150;
    for (int i = 0; i < 150; ++i) pairs150 += "A5";
    std::string expected100 = "01";
    for (int i = 0; i < 100; ++i) expected100 += " A5";
    // Digits pair up from the left, and a blank ends a value early: "ABC" gives AB and then 0C,
    // while "2 5" gives 02 and 05. A character that is neither hex nor blank ends the reading, so
    // "GG" and "-5" leave the DID alone.
    const HexCase cases[] = {
        {"one pair", "25", "01 25"},
        {"blank between digits", "2 5", "01 02 05"},
        {"odd digit count", "ABC", "01 AB 0C"},
        {"no hex at all", "GG", "01"},
        {"leading blank is skipped", " 25", "01 25"},
        {"blanks and tabs between values", "25  \t37 44", "01 25 37 44"},
        {"lower case", "7e ff", "01 7E FF"},
        {"stops at the first non-hex", "25 G7 44", "01 25"},
        {"no sign or 0x prefix", "-5", "01"},
        {"150 pairs send 100", pairs150, expected100.c_str()},
    };
    for (const HexCase& c : cases) EXPECT_EQ(ToHex(BuildRequest(1, c.text)), c.request) << c.name;
}

TEST(HexEntry, ReadsOnly399Characters)
{
    // 199 pairs and a blank use 399 characters; the 200th pair lies beyond them.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "11 ";   // 120 characters, 40 values
    // Padding to 398 characters makes the first '2' of "2233" the 399th and last character read.
    // It stands as a lone digit, so the 41st value is 0x02 and not 0x22.
    text.resize(398, ' ');
    text += "2233";
    EXPECT_EQ(ParseHexEntry(text).size(), 41u);
    EXPECT_EQ(ParseHexEntry(text).back(), 0x02);
}

// A DID runs from 1 to 255, and blanks around it are allowed. Text that is a number but outside
// that range is told apart from text that is no number. The 20-digit case exceeds 64 bits, so it
// shows that an overflow is reported as out of range and does not wrap into a valid DID.
TEST(HexEntry, DidBox)
{
    const struct {
        const char* text;
        DidCheck check;
        std::uint32_t did;
    } cases[] = {
        {"1", DidCheck::Ok, 1},       {"255", DidCheck::Ok, 255},      {" 17 ", DidCheck::Ok, 17},
        {"0", DidCheck::OutOfRange, 0}, {"256", DidCheck::OutOfRange, 0}, {"-3", DidCheck::OutOfRange, 0},
        {"99999999999999999999", DidCheck::OutOfRange, 0},
        {"", DidCheck::NotANumber, 0}, {"1a", DidCheck::NotANumber, 0},   {"x", DidCheck::NotANumber, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t did = 0;
        EXPECT_EQ(ParseDid(c.text, did), c.check) << c.text;
        // The did column of the failing rows is only a filler; what ParseDid leaves in did on
        // failure is not checked.
        if (c.check == DidCheck::Ok) {
            EXPECT_EQ(did, c.did) << c.text;
        }
    }
}

TEST(RequestLog, LineFormat)
{
    const auto frame = FromHex("7E 04 01 25 DB 01");
    EXPECT_EQ(FormatLogLine('T', 0, frame.data(), frame.size()), "T 000: 7E 04 01 25 DB 01 \r\n");
    const auto reply = FromHex("7E 04 01 01 FF 01");
    // The time takes six places with one decimal, rounded: 12.34 becomes "  12.3" and 3504.96
    // becomes "3505.0". A time of 0.0 is still printed, so leaving the argument out is what drops
    // the brackets.
    EXPECT_EQ(FormatLogLine('R', 7, reply.data(), reply.size(), 12.34), "R 007: 7E 04 01 01 FF 01  (  12.3ms)\r\n");
    EXPECT_EQ(FormatLogLine('R', 999, reply.data(), 1, 3504.96), "R 999: 7E  (3505.0ms)\r\n");
    EXPECT_EQ(FormatLogLine('R', 5, reply.data(), 1, 0.0), "R 005: 7E  (   0.0ms)\r\n");
}

TEST(RequestLog, KeepsThirtyTwoLinesAndWrapsTheSerial)
{
    RequestLog log;
    const std::uint8_t b = 0xAA;
    // An empty entry is refused and uses up no serial: the first line stored after it is still
    // 000.
    EXPECT_FALSE(log.Add('R', &b, 0));
    EXPECT_EQ(log.LineCount(), 0);
    for (int i = 0; i < 32; ++i) log.Add('R', &b, 1);
    EXPECT_EQ(log.Lines().front(), "R 000: AA \r\n");
    log.Add('T', &b, 1);   // the 33rd drops the first
    EXPECT_EQ(log.LineCount(), 32);
    EXPECT_EQ(log.Lines().front(), "R 001: AA \r\n");
    EXPECT_EQ(log.Lines().back(), "T 032: AA \r\n");
    // Each of these lines is 12 characters long with its CR LF, so 24 characters cover exactly the
    // two oldest lines.
    EXPECT_EQ(log.Text().substr(0, 24), "R 001: AA \r\nR 002: AA \r\n");

    while (log.NextSerial() != 999) log.Add('R', &b, 1);
    // The loop stops with 999 still to be given out. The first Add takes it and the second wraps
    // to 000, and they fill the last two of the 32 places.
    log.Add('R', &b, 1);
    log.Add('R', &b, 1);
    EXPECT_EQ(log.Lines()[30], "R 999: AA \r\n");
    EXPECT_EQ(log.Lines()[31], "R 000: AA \r\n");

    // Erase also restarts the serial: the next line would have been 001 but comes out as 000.
    log.Erase();
    EXPECT_EQ(log.LineCount(), 0);
    EXPECT_EQ(log.Text(), "");
    log.Add('T', &b, 1);
    EXPECT_EQ(log.Lines().front(), "T 000: AA \r\n");
}

// The stored port wins if it is available and has a radio. Otherwise the lowest available COM port
// with a radio is taken, and TCP/IP only when there is none. With port 9 stored and {4, 9}
// available the choice is 4, because index 9 has no radio.
TEST(PortChoice, StartUpChoice)
{
    const struct {
        const char* name;
        int stored;
        std::set<int> available;
        int index;
    } cases[] = {
        {"stored port available", 3, {0, 3}, 3},
        {"no stored port: first available", -1, {2, 5}, 2},
        {"stored port gone", 4, {1, 6}, 1},
        {"stored TCP/IP with a COM port", 10, {6}, 6},
        {"no COM port at all", 2, {}, TCPIP_PORT_INDEX},
        {"no COM port, nothing stored", -1, {}, TCPIP_PORT_INDEX},
        {"COM10 alone has no radio", -1, {9}, TCPIP_PORT_INDEX},
        {"stored COM10 is not shown as TCP/IP", 9, {9, 4}, 4},
        {"stored index out of range", 57, {7}, 7},
    };
    for (const auto& c : cases) {
        const PortSelection s = ChoosePort(c.stored, [&](int i) { return c.available.count(i) > 0; });
        EXPECT_EQ(s.portIndex, c.index) << c.name;
        // The table reports availability whatever was chosen: an available port's entry holds its
        // own index, the others PORT_NOT_AVAILABLE.
        for (int i = 0; i < SERIAL_PORT_COUNT; ++i)
            EXPECT_EQ(s.table[i], c.available.count(i) ? i : PORT_NOT_AVAILABLE) << c.name << " entry " << i;
    }
}

// COM radios and port indexes share their numbers, but TCP/IP needs its own mapping in both
// directions. Numbers without a partner give -1, so callers must check for it before using the
// result.
TEST(PortChoice, RadiosAndIndexes)
{
    for (int r = 0; r < COM_RADIO_COUNT; ++r) {
        EXPECT_EQ(PortIndexOfRadio(r), r);
        EXPECT_EQ(RadioOfPortIndex(r), r);
    }
    EXPECT_EQ(PortIndexOfRadio(TCPIP_RADIO), TCPIP_PORT_INDEX);
    EXPECT_EQ(RadioOfPortIndex(TCPIP_PORT_INDEX), TCPIP_RADIO);
    EXPECT_EQ(RadioOfPortIndex(9), -1);   // COM10: no radio, and never the TCP/IP one
    EXPECT_EQ(RadioOfPortIndex(-1), -1);
    EXPECT_EQ(PortIndexOfRadio(-1), -1);
    EXPECT_EQ(PortIndexOfRadio(10), -1);
}

// Blanks around a baud rate and the case of a parity name do not matter. Text outside the lists
// falls back to the default and reports no error, even a plausible rate such as 115200.
TEST(MonitorSettings, BoxValues)
{
    EXPECT_EQ(BaudOfText("2400"), 2400);
    EXPECT_EQ(BaudOfText("57600"), 57600);
    EXPECT_EQ(BaudOfText(" 19200 "), 19200);
    EXPECT_EQ(BaudOfText("115200"), MONITOR_DEFAULT_BAUD);   // typed, not in the list
    EXPECT_EQ(BaudOfText("fast"), MONITOR_DEFAULT_BAUD);
    EXPECT_EQ(BaudOfText(""), MONITOR_DEFAULT_BAUD);
    EXPECT_EQ(ParityOfText("None"), 0);
    EXPECT_EQ(ParityOfText("Even"), 1);
    EXPECT_EQ(ParityOfText("odd"), 2);
    EXPECT_EQ(ParityOfText("Mark"), MONITOR_DEFAULT_PARITY);
}

TEST(KestrinConnection, Addresses)
{
    std::uint32_t a = 0;
    EXPECT_TRUE(ParseAddress("192.168.1.188", a));
    EXPECT_EQ(a, KESTRIN_DEFAULT_ADDRESS);
    // Leading zeros do not make a part octal: 010 is ten, giving 0x0A in the top byte. The first
    // part of the address is the most significant byte.
    EXPECT_TRUE(ParseAddress("010.000.000.001", a));
    EXPECT_EQ(a, 0x0A000001u);
    EXPECT_FALSE(ParseAddress("256.1.1.1", a));
    EXPECT_FALSE(ParseAddress("1.2.3", a));
    EXPECT_FALSE(ParseAddress("1.2.3.4.5", a));
    EXPECT_EQ(FormatAddress(KESTRIN_DEFAULT_ADDRESS), "192.168.1.188");
}

// QRV anywhere among the arguments replaces the whole kept text; without it the arguments are
// joined by single blanks. The later check is exact, so lower case or a trailing blank does not
// select QRV.
TEST(KestrinProfile, CommandLine)
{
    EXPECT_EQ(KeptCommandLineText({"QRV"}), "QRV");
    EXPECT_EQ(KeptCommandLineText({"-x", "QRV", "other"}), "QRV");
    EXPECT_EQ(KeptCommandLineText({"-x", "-y"}), "-x -y");
    EXPECT_EQ(KeptCommandLineText({}), "");
    EXPECT_TRUE(IsQrvCommandLine("QRV"));
    EXPECT_FALSE(IsQrvCommandLine("qrv"));
    EXPECT_FALSE(IsQrvCommandLine("QRV "));
}

TEST(KestrinProfile, SettingsInItsOwnFile)
{
    testsupport::TestEnv env;
    KestrinProfile profile;
    EXPECT_EQ(profile.Port(), KESTRIN_NO_PORT);
    // An unset folder stays empty. Adding a slash here would turn it into the root folder.
    EXPECT_EQ(profile.DataFolder(), "");
    EXPECT_TRUE(profile.WritePort(4));
    EXPECT_EQ(profile.Port(), 4);
    EXPECT_TRUE(platform::Profile::PathFor("Kestrin").string().find("/PELOX/Kestrin.ini") != std::string::npos);

    // A second Profile object writes to the same file, and the existing KestrinProfile sees each
    // change at its next call. DataFolder adds the closing slash only where it is absent.
    platform::Profile ini("Kestrin");
    ASSERT_TRUE(ini.WriteString("Settings", "PathName", "/srv/pelox/data"));
    EXPECT_EQ(profile.DataFolder(), "/srv/pelox/data/");
    ASSERT_TRUE(ini.WriteString("Settings", "PathName", "/srv/pelox/data/"));
    EXPECT_EQ(profile.DataFolder(), "/srv/pelox/data/");
    // With or without its trailing backslash, a folder names the same files.
    EXPECT_EQ(QrvStateFilePath(DataFolderOf("/srv/qrv"), 1, 1234), QrvStateFilePath(DataFolderOf("/srv/qrv\\"), 1, 1234));
    // The file name pads the first number to two digits and the second to seven.
    EXPECT_EQ(QrvStateFilePath(DataFolderOf("/srv/qrv"), 1, 1234).string(), "/srv/qrv/01S0001234.qrv");
}

// The record is eleven 32-bit little-endian fields, 44 bytes, beginning with its own length 2C.
// The right edge 770 is 0x302 and is stored as 02 03 00 00; -8 is stored as F8 FF FF FF. Changing
// the order or width of a field would make stored placements unreadable.
TEST(KestrinProfile, PlacementRecordGolden)
{
    WindowPlacement p;
    p.flags = 0;
    p.showCmd = WindowPlacement::SHOW_MAXIMIZED;
    p.minX = -1;
    p.minY = -1;
    p.maxX = -8;
    p.maxY = -8;
    p.left = 100;
    p.top = 50;
    p.right = 770;
    p.bottom = 640;
    const auto bytes = EncodePlacement(p);
    EXPECT_EQ(ToHex(bytes),
              "2C 00 00 00 00 00 00 00 03 00 00 00 FF FF FF FF FF FF FF FF F8 FF FF FF F8 FF FF FF "
              "64 00 00 00 32 00 00 00 02 03 00 00 80 02 00 00");
    const auto back = DecodePlacement(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->showCmd, WindowPlacement::SHOW_MAXIMIZED);
    EXPECT_EQ(back->maxX, -8);
    EXPECT_EQ(back->right, 770);
    auto shorter = bytes;
    shorter.pop_back();
    EXPECT_FALSE(DecodePlacement(shorter));
    auto badLength = bytes;
    // The record still has 44 bytes but claims 40, so decoding has to check the stored length as
    // well as the real size.
    badLength[0] = 40;
    EXPECT_FALSE(DecodePlacement(badLength));

    testsupport::TestEnv env;
    KestrinProfile profile;
    EXPECT_FALSE(profile.Placement());
    ASSERT_TRUE(profile.WritePlacement(p));
    ASSERT_TRUE(profile.Placement());
    EXPECT_EQ(profile.Placement()->bottom, 640);
}

} // namespace
