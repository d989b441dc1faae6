// The alarm panel's printer stream: records assembled (dates, node, number, the event text
// looked up in the event table) and each one's state file updated.
#include "monitor/QrvAssembler.h"
#include "monitor/QrvEventTable.h"
#include "monitor/QrvStateFile.h"
#include "tests/fuzz/FuzzTarget.h"

bool FuzzQrvGateway(const std::uint8_t* data, std::size_t size)
{
    if (size >= 12) LookUpQrvEvent(data);
    QrvAssembler a;
    std::vector<CqrvMsg> records;
    a.AssembleQrvText(data, size, records);
    for (const CqrvMsg& m : records)
        UpdateQrvStateFile(QrvStateFilePath(FuzzScratch().string(), m.node, m.number), m.eventCode);
    return !records.empty();
}
