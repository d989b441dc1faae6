#include "server/engine/UnacknowledgedDeletes.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t REMEMBERED = 1;
constexpr std::uint8_t PENDING = 2;

void SetMark(std::uint8_t* e, std::uint8_t mark)
{
    std::atomic_ref<std::uint8_t>(e[0]).store(mark, std::memory_order_release);
}

// The file mapped shared, sized to the table (sparse: only the entries written take room);
// null when it cannot be. Owner-only, like everything in the runtime folder.
std::uint8_t* MapFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* p = MAP_FAILED;
    // A new file has size 0 and is extended with zero bytes, which read as nothing remembered.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_size == static_cast<off_t>(UnacknowledgedDeletes::TABLE_SIZE) ||
         ::ftruncate(fd, static_cast<off_t>(UnacknowledgedDeletes::TABLE_SIZE)) == 0))
        p = ::mmap(nullptr, UnacknowledgedDeletes::TABLE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    // The mapping stays valid after its descriptor is closed.
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

std::uint8_t* MapMemory()
{
    void* p = ::mmap(nullptr, UnacknowledgedDeletes::TABLE_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                     -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(p);
}

} // namespace

UnacknowledgedDeletes::UnacknowledgedDeletes(const std::filesystem::path& file)
    : table_(file.empty() ? nullptr : MapFile(file))
{
    if (!table_) table_ = MapMemory();
}

UnacknowledgedDeletes::~UnacknowledgedDeletes()
{
    if (table_) ::munmap(table_, TABLE_SIZE);
}

std::uint8_t* UnacknowledgedDeletes::Entry(std::uint32_t source) const
{
    // Reader(2, 5) is 256 + 512 + 5 = 773, so its entry starts at byte 773 * 80 = 61840; a source
    // of 65792 or more gets null.
    return table_ && source < SOURCES ? table_ + static_cast<std::size_t>(source) * ENTRY : nullptr;
}

bool UnacknowledgedDeletes::IsRepeat(std::uint32_t source, const MessageRecord& r) const
{
    const std::uint8_t* e = Entry(source);
    return e && e[0] == REMEMBERED && std::equal(e + 1, e + ENTRY, r.bytes.begin());
}

void UnacknowledgedDeletes::Pending(std::uint32_t source, const MessageRecord& r)
{
    std::uint8_t* e = Entry(source);
    if (!e) return;
    // The mark last: a table left by a crash in between holds no half entry.
    SetMark(e, 0);
    std::copy_n(r.bytes.begin(), COMPARED, e + 1);
    SetMark(e, PENDING);
}

void UnacknowledgedDeletes::Stored(std::uint32_t source)
{
    if (std::uint8_t* e = Entry(source)) SetMark(e, REMEMBERED);
}

void UnacknowledgedDeletes::Forget(std::uint32_t source)
{
    if (std::uint8_t* e = Entry(source)) SetMark(e, 0);
}

void UnacknowledgedDeletes::DeleteAnswered(std::uint32_t source, bool acknowledged)
{
    if (acknowledged) Forget(source);
}

void UnacknowledgedDeletes::SettlePending(const std::function<bool(std::uint32_t, const MessageRecord&)>& inFile)
{
    for (std::uint32_t source = 0; source < SOURCES; ++source) {
        std::uint8_t* e = Entry(source);
        if (!e || e[0] != PENDING) continue;
        MessageRecord r;
        std::copy_n(e + 1, COMPARED, r.bytes.begin());
        SetMark(e, inFile(source, r) ? REMEMBERED : 0);
    }
}
