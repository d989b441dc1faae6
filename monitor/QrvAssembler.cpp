/*
 * Cuts the received bytes into fixed-size records and decodes each full one. An unfinished record
 * stays in record_ and length_ between calls, so it may span several reads until DropPartial
 * discards it.
 */
#include "monitor/QrvAssembler.h"

int QrvAssembler::AssembleQrvText(const std::uint8_t* bytes, std::size_t count, std::vector<CqrvMsg>& out)
{
    int appended = 0;
    std::size_t i = 0;
    while (i < count) {
        // Bytes are skipped only between records; inside one, a start byte counts as data.
        if (length_ == 0 && bytes[i] != QRV_RECORD_START) {
            while (i < count && bytes[i] != QRV_RECORD_START) ++i;
        } else {
            while (i < count && length_ < QRV_RECORD_SIZE) record_[length_++] = bytes[i++];
        }
        appended += ParseQrvRecord(out);
    }
    return appended;
}

int QrvAssembler::ParseQrvRecord(std::vector<CqrvMsg>& out)
{
    if (length_ < QRV_RECORD_SIZE) return 0;
    // Emptied before decoding, so a bad record is discarded whole.
    length_ = 0;
    CqrvMsg m;
    switch (DecodeQrvRecord(record_.data(), m)) {
    case QrvDecode::Good:
        out.push_back(m);
        ++stats_.decoded;
        return 1;
    case QrvDecode::BadLineEnds:
        ++stats_.badLineEnds;
        return 0;
    case QrvDecode::BadField:
        ++stats_.badFields;
        return 0;
    }
    return 0;
}

void QrvAssembler::DropPartial()
{
    if (length_ > 0) ++stats_.droppedPartial;
    length_ = 0;
}
