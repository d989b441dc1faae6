// GSMTable.xls: its rows loaded into the channels as the engine's start loads them.
#include "server/dialup/GsmChannels.h"
#include "server/dialup/GsmTable.h"
#include "server/dialup/GsmWorkbookFile.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzGsmTable(const std::uint8_t* data, std::size_t size)
{
    GsmWorkbookFile workbook;
    GsmChannels channels;
    std::vector<std::string> refusals;
    const int loaded = LoadGsmTable(workbook, FuzzFile(GSM_TABLE_FILE, data, size), channels, &refusals);
    return loaded == 1 && refusals.empty();
}
