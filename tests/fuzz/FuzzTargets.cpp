/*
 * Pairs corpus names with parser functions in one constant table, which callers walk whole or
 * search by name. Parsers that read files get theirs through FuzzFile, which writes the bytes
 * below a scratch folder shared by the whole process. The first use of that folder also points
 * XDG_CONFIG_HOME into it, so a target must call FuzzFile before it opens a profile.
 */
#include "tests/fuzz/FuzzTarget.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

// Declared here by hand, without a header: a new target needs its line here, a row in TARGETS and
// a higher array size.
bool FuzzFrame(const std::uint8_t*, std::size_t);
bool FuzzTcpStream(const std::uint8_t*, std::size_t);
bool FuzzPeloxCommReader(const std::uint8_t*, std::size_t);
bool FuzzWorkbook(const std::uint8_t*, std::size_t);
bool FuzzGsmTable(const std::uint8_t*, std::size_t);
bool FuzzServerProfile(const std::uint8_t*, std::size_t);
bool FuzzModemList(const std::uint8_t*, std::size_t);
bool FuzzKestrinProfile(const std::uint8_t*, std::size_t);
bool FuzzLoginDat(const std::uint8_t*, std::size_t);
bool FuzzLoginHash(const std::uint8_t*, std::size_t);
bool FuzzClientEvent(const std::uint8_t*, std::size_t);
bool FuzzQrvGateway(const std::uint8_t*, std::size_t);
bool FuzzStringTable(const std::uint8_t*, std::size_t);
bool FuzzRightsFile(const std::uint8_t*, std::size_t);
bool FuzzLanFile(const std::uint8_t*, std::size_t);
bool FuzzMioFile(const std::uint8_t*, std::size_t);
bool FuzzProgramFile(const std::uint8_t*, std::size_t);
bool FuzzTemplateFile(const std::uint8_t*, std::size_t);
bool FuzzAddrFile(const std::uint8_t*, std::size_t);
bool FuzzControllerNames(const std::uint8_t*, std::size_t);
bool FuzzToolReplies(const std::uint8_t*, std::size_t);

namespace {

// A row too many does not compile, but a size set too high leaves a last entry with an empty name
// and a null parse.
constexpr std::array<FuzzTarget, 21> TARGETS{{
    {"frame", FuzzFrame},
    {"tcp_stream", FuzzTcpStream},
    {"peloxcomm_reader", FuzzPeloxCommReader},
    {"workbook", FuzzWorkbook},
    {"gsm_table", FuzzGsmTable},
    {"server_profile", FuzzServerProfile},
    {"modem_list", FuzzModemList},
    {"kestrin_profile", FuzzKestrinProfile},
    {"login_dat", FuzzLoginDat},
    {"login_hash", FuzzLoginHash},
    {"client_event", FuzzClientEvent},
    {"qrv_gateway", FuzzQrvGateway},
    {"string_table", FuzzStringTable},
    {"rights_file", FuzzRightsFile},
    {"lan_file", FuzzLanFile},
    {"mio_file", FuzzMioFile},
    {"program_file", FuzzProgramFile},
    {"template_file", FuzzTemplateFile},
    {"addr_file", FuzzAddrFile},
    {"controller_names", FuzzControllerNames},
    {"tool_replies", FuzzToolReplies},
}};

} // namespace

std::span<const FuzzTarget> FuzzTargets()
{
    return TARGETS;
}

// Exact match only; null for an unknown name. The pointer goes into the static table, so it stays
// valid and is not to be freed.
const FuzzTarget* FindFuzzTarget(std::string_view name)
{
    for (const FuzzTarget& t : TARGETS)
        if (t.name == name) return &t;
    return nullptr;
}

namespace {

// Made at the first use, removed at exit.
struct Scratch {
    std::filesystem::path folder;
    Scratch()
    {
        // mkdtemp overwrites the six X in place, so it needs a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "pelox-fuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        folder = tmpl;
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        std::filesystem::create_directories(folder / "config" / "PELOX");
    }
    ~Scratch()
    {
        // With an error code a failed removal cannot throw out of the destructor, which would end
        // the process.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

} // namespace

const std::filesystem::path& FuzzScratch()
{
    // Built once even with several threads; a run that ends by abort skips the destructor and
    // leaves the folder behind.
    static const Scratch scratch;
    return scratch.folder;
}

std::filesystem::path FuzzFile(std::string_view name, const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path p = FuzzScratch() / name;
    // A name may carry folders of its own, such as "config/PELOX/537Server.ini".
    std::filesystem::create_directories(p.parent_path());
    // Truncating keeps the tail of a longer earlier input out of this one; the stream is closed on
    // return, before the caller reads the file.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return p;
}
