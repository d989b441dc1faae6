#pragma once
// GSMTable.xls: per GSM node its modem port, the command line that dials the site and six
// dial times for each weekday. Sheet "GSMTable", 45 columns: Node, ComPort, Dial, SUN1..SUN6,
// MON1 .. SAT6. The operator fills it outside the system; the engine creates it once with 32
// empty rows (nodes 1 to 32, port 0) and reads it at every start. User-interface thread, at
// engine start, before the link thread runs.

#include "server/dialup/GsmChannels.h"
#include "server/dialup/GsmWorkbook.h"

#include <filesystem>
#include <string>
#include <vector>

inline constexpr char GSM_TABLE_FILE[] = "GSMTable.xls";   // in the data folder, Files/Path
inline constexpr char GSM_SERVER_PROGRAM[] = "537Server";  // whose profile names the data folder
inline constexpr char GSM_TABLE_SHEET[] = "GSMTable";
inline constexpr int GSM_TABLE_INITIAL_ROWS = 32;

// The 45 columns in order, with their types (Node and ComPort numbers, Dial text, SUN1 to
// SUN5 times, all other dial times date-times).
const std::vector<GsmWorkbook::Column>& GsmTableColumns();

// Creates the workbook at `path` when no file is there. 1 when the file exists or was made;
// 0 when the workbook layer failed.
int CreateGsmTableFile(GsmWorkbook& workbook, const std::filesystem::path& path);

// Reads the rows in the order of their Node and fills the channels of their nodes: a row
// whose ComPort is not 0 makes its node a GSM node with that port, its Dial text and its dial
// times. Skipped are rows whose Node is empty, no whole number or outside 0..255, and rows
// whose ComPort is outside 0..255 (an empty ComPort counts as 0). A row whose Dial is empty or
// no safe dial command (DialString.h) leaves its node without a modem port; for the latter a
// line naming the sheet row (the header being row 1), the node and why goes to `refusals`
// when given. 1 when the whole sheet was read; 0 after a read error, the rows before it
// being applied.
int LoadGsmTable(GsmWorkbook& workbook, const std::filesystem::path& path, GsmChannels& channels,
                 std::vector<std::string>* refusals = nullptr);
