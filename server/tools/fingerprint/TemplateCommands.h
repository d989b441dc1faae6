#pragma once
// The request data of the template commands and the checks of their replies. Index fields:
// 9999 stands for index 0 in CMD_FP_WRITE_TEMPLATE, CMD_FP_READ_TEMPLATE, MOD_FP1_DELETE and
// MOD_SIF_DELETE; MOD_FPD_DELETE (little-endian) and MOD_FP1_QUERY carry the index as it is.
// Both are the readers' protocol. Reply checks read only positions a reply reaches (ToolReply).

#include "server/tools/fingerprint/TemplateRecords.h"
#include "server/dialogs/ToolRequest.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using TemplateData = std::vector<std::uint8_t>;

// The index field of a request: `cmd`, and for CMD_FP_MODULE its sub-command `op`.
std::uint16_t TemplateIndexField(std::uint8_t cmd, std::uint8_t op, int index);

// CMD_FP_MODULE data.
TemplateData FpdModule(std::uint8_t op, std::span<const std::uint8_t, 8> params);   // [0][op][8][0x28][sum]
TemplateData FpdPrepareDownload();
TemplateData FpdPrepare();
TemplateData FpdDelete(int index);
TemplateData Fp1Delete(int index);          // index -1: MOD_FP1_DELETE_ALL
TemplateData Fp1Count();
TemplateData Fp1Query(int index);
TemplateData SifCommand(std::uint8_t op, std::uint32_t a, std::uint32_t b, std::uint8_t last);
TemplateData SifSetMode(char mode);         // '0' update mode, '1' normal
TemplateData SifDelete(int index);
TemplateData SifDeleteAll();

// CMD_FP_WRITE_TEMPLATE / CMD_FP_READ_TEMPLATE data.
TemplateData ChunkWrite(int index, int chunk, std::span<const std::uint8_t> bytes);   // FPD, SIF
TemplateData ChunkRead(int index, int chunk);                                       // FPD, SIF
TemplateData Fp1PieceWrite(std::size_t offset, std::span<const std::uint8_t> piece);
TemplateData Fp1Commit(int index);
TemplateData Fp1FirstPieceRead(int index);
TemplateData Fp1PieceRead(std::size_t offset, std::size_t length);
// CMD_FP_SHOW_TEXT data: [0x20][0x10][16 characters, blank-padded][time BE16].
TemplateData ShowText(std::string_view text, std::uint16_t displayTime);

inline constexpr std::size_t FP1_PIECE = 200;

// An FP1 count or commit reply: position 6 is 1, 10 is 0xAA, 13 is 1; the count LE at 14..15.
std::optional<int> Fp1ModuleCount(const ToolReply& r);
// An FP1 query reply: nothing when none came; else whether a template exists (6 = 1, 13 = 1,
// 14 = 0) and then the count BE at 20..21.
struct Fp1QueryResult {
    bool exists = false;
    int count = 0;
};
std::optional<Fp1QueryResult> Fp1QueryReply(const ToolReply& r);
// A good SIF module reply: LEN 22 and 'a' at 16; the reply code is not examined.
bool SifReplyGood(const ToolReply& r);
// `length` bytes of a piece from position 4 when the reply delivered them.
bool PieceArrived(const ToolReply& r, std::size_t length);
