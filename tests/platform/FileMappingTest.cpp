/*
 * Tests memory blocks that are backed by a file and found by name, within one process and across a
 * fork. A creator maps the backing file and leaves a record in the runtime folder that holds the
 * file's path; Open follows that record and gives a second view of the same bytes. The tests cover
 * the size and mode of the file, publishing as a separate step, refusal of bad records, and the
 * rule that a name can be opened only while a live handle stands behind it.
 */
#include "platform/FileMapping.h"

#include "tests/platform/ForkedChild.h"
#include "tests/support/TestEnv.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <type_traits>

#include "platform/NamedEvent.h"
#include "platform/NamedSemaphore.h"
#include "platform/WindowDirectory.h"

// The classes that own descriptors or a mapping are never copied: a copy would close or unmap twice.
static_assert(!std::is_copy_constructible_v<platform::FileMapping> && !std::is_copy_assignable_v<platform::FileMapping>);
static_assert(!std::is_copy_constructible_v<platform::NamedEvent> && !std::is_copy_assignable_v<platform::NamedEvent>);
static_assert(!std::is_copy_constructible_v<platform::NamedSemaphore>);
static_assert(!std::is_copy_constructible_v<platform::WindowRegistration>);

using platform::FileMapping;

namespace {

constexpr std::size_t kBlockSize = 79800;

// GoogleTest builds a new fixture object for each test, so every test gets its own TestEnv and may
// use the same mapping name again.
class FileMappingTest : public ::testing::Test {
protected:
    std::filesystem::path Backing() const { return env.DataDir() / "UserMap.dat"; }
    testsupport::TestEnv env;
};

TEST_F(FileMappingTest, CreateSizesTheFileAndReportsItsFormerSize)
{
    // Receives the size the backing file had before Create: -1 when there was none, otherwise its
    // length in bytes.
    long long before = 0;
    {
        auto m = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize, &before);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(before, -1);
        EXPECT_EQ(m->Size(), kBlockSize);
        EXPECT_EQ(std::filesystem::file_size(Backing()), kBlockSize);
        // Writing the last byte shows that the mapping reaches the full size; the next block reads
        // it back through a new mapping.
        m->Data()[kBlockSize - 1] = 0x5A;
        EXPECT_TRUE(m->Flush());
        struct stat st {};
        ASSERT_EQ(::stat(Backing().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    {
        auto m = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize, &before);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(before, static_cast<long long>(kBlockSize));
        EXPECT_EQ(m->Data()[kBlockSize - 1], 0x5A);   // the content survives a restart
    }
    // The earlier mappings have ended with their blocks, which matters here: touching a mapped
    // page beyond the end of a truncated file raises SIGBUS. Create then has to grow the file from
    // 5 bytes to the full block.
    std::ofstream(Backing(), std::ios::trunc) << "short";
    auto m = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize, &before);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(before, 5);
    EXPECT_EQ(std::filesystem::file_size(Backing()), kBlockSize);

    EXPECT_EQ(FileMapping::Create("VelmorShareMem", env.DataDir() / "missing" / "x.dat", kBlockSize), nullptr);
    EXPECT_EQ(FileMapping::Create("bad/name", Backing(), kBlockSize), nullptr);
}

// An unpublished mapping is no one else's to open, and leaves a live mapping of its name as
// it is; Publish makes it the one found.
TEST_F(FileMappingTest, UnpublishedMappingIsFoundOnlyOncePublished)
{
    auto first = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize);
    ASSERT_NE(first, nullptr);
    first->Data()[0] = 1;
    // It has the same name as first but another backing file, so the 1 or 2 in byte 0 tells which
    // of the two a later Open has found.
    auto second = FileMapping::CreateUnpublished("VelmorShareMem", env.DataDir() / "Other.dat", kBlockSize);
    ASSERT_NE(second, nullptr);
    second->Data()[0] = 2;
    auto view = FileMapping::Open("VelmorShareMem", kBlockSize);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Data()[0], 1);

    first.reset();
    view.reset();
    // second is still alive at this point, so the null result shows that an unpublished mapping
    // does not count as a live one.
    EXPECT_EQ(FileMapping::Open("VelmorShareMem", kBlockSize), nullptr) << "no published mapping lives";
    ASSERT_TRUE(second->Publish());
    view = FileMapping::Open("VelmorShareMem", kBlockSize);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Data()[0], 2);
    EXPECT_EQ(FileMapping::CreateUnpublished("bad/name", Backing(), kBlockSize), nullptr);
}

TEST_F(FileMappingTest, OpenFindsTheFileByNameWhileACreatorLives)
{
    EXPECT_EQ(FileMapping::Open("VelmorShareMem", kBlockSize), nullptr);
    auto m = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize);
    ASSERT_NE(m, nullptr);
    auto record = env.RuntimeHome() / "PELOX" / "VelmorShareMem.map";
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The record is the bare canonical path with no line end after it.
    EXPECT_EQ(text, std::filesystem::canonical(Backing()).string());

    EXPECT_EQ(FileMapping::Open("VelmorShareMem", kBlockSize + 1), nullptr) << "file shorter than asked";
    auto view = FileMapping::Open("VelmorShareMem", kBlockSize);
    ASSERT_NE(view, nullptr);
    // The write goes through one mapping and is read through the other, which works only if both
    // share the file's pages and neither has a private copy.
    m->Data()[100] = 42;
    EXPECT_EQ(view->Data()[100], 42);

    m.reset();
    view.reset();
    EXPECT_EQ(FileMapping::Open("VelmorShareMem", kBlockSize), nullptr) << "no live handle";
}

TEST_F(FileMappingTest, ABrokenNameRecordIsRefused)
{
    // m stays alive through the whole loop, so a refused Open is due to the content of the record
    // and not to a missing creator.
    auto m = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize);
    ASSERT_NE(m, nullptr);
    auto record = env.RuntimeHome() / "PELOX" / "VelmorShareMem.map";
    for (const std::string& bad : {std::string("relative/path"), std::string(""), std::string(5000, '/'),
                                  Backing().string() + "\nextra"}) {
        std::ofstream(record, std::ios::trunc) << bad;
        EXPECT_EQ(FileMapping::Open("VelmorShareMem", kBlockSize), nullptr) << bad.substr(0, 40);
    }
}

// A block written by one process is seen by another that opens it by name, and back.
TEST_F(FileMappingTest, AnotherProcessSeesTheSameBlock)
{
    auto m = FileMapping::Create("VelmorShareMem", Backing(), kBlockSize);
    ASSERT_NE(m, nullptr);
    // The 12 bytes are the 11 characters of the path and its terminating zero.
    std::memcpy(m->Data() + 7924, "/srv/pelox/", 12);
    // The child opens the block by name and does not use the m it inherited from the fork, as that
    // would prove nothing about the lookup. Its exit code names the failed step: 1 for the open, 2
    // for the content.
    platformtest::ForkedChild child([](platformtest::ChildSide&) {
        auto view = FileMapping::Open("VelmorShareMem", kBlockSize);
        if (!view) return 1;
        if (std::memcmp(view->Data() + 7924, "/srv/pelox/", 12) != 0) return 2;
        view->Data()[5836] = 1;
        return 0;
    });
    // Join comes before the read, so the child has ended and its write is in place.
    EXPECT_EQ(child.Join(), 0);
    EXPECT_EQ(m->Data()[5836], 1);
}

} // namespace
