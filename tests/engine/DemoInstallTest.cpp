// The demo installer's shared block, per network form: a layout the engine keeps (no rebuild),
// and the network the demo's simulator plays.
#include "protocol/NetworkForm.h"
#include "server/engine/ShareBlock.h"
#include "server/engine/ShareBlockDefaults.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// One expected result: the form is handed to the installer and must come back in the block, and
// the node lists are compared in order.
struct DemoNetwork {
    int form;
    std::vector<int> polled;
    std::vector<int> readers;   // behind network controller 9, in the node table's order
};

// Null means the script failed. Otherwise size is the map file's real length, 0 if it can't be
// opened, and the caller must check it before trusting the block.
std::unique_ptr<ShareBlock> InstallDemo(const std::filesystem::path& dir, int form, long long& size)
{
    const std::string command = std::string("'" PELOX_SOURCE_DIR "/scripts/demo-install.sh' '") + dir.string() + "' " +
                                std::to_string(form) + " > /dev/null";
    if (std::system(command.c_str()) != 0) return nullptr;
    std::ifstream in(dir / "data" / "VelmorShare.map", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size = static_cast<long long>(bytes.size());
    auto share = std::make_unique<ShareBlock>();
    // A file of another length is not copied, so the block keeps its constructed contents and the
    // size tells the caller why.
    if (bytes.size() == sizeof(ShareBlock)) std::memcpy(static_cast<void*>(share.get()), bytes.data(), bytes.size());
    return share;
}

} // namespace

TEST(DemoInstall, EachFormWritesABlockOfItsNetwork)
{
    const DemoNetwork networks[] = {
        {NET_FORM_318E, {9}, {21, 22, 23}},
        {NET_FORM_5XX_6XXE, {1, 5}, {}},
        {NET_FORM_2, {1, 5}, {}},
    };
    testsupport::TestEnv env;
    for (const DemoNetwork& n : networks) {
        SCOPED_TRACE(n.form);
        long long size = 0;
        const auto share = InstallDemo(env.Root() / ("form" + std::to_string(n.form)), n.form, size);
        ASSERT_NE(share, nullptr);
        // Asserted before any field is read, since the values below mean nothing in a block of the
        // wrong size or layout.
        ASSERT_TRUE(ShareBlockLayoutValid(*share, size));
        EXPECT_EQ(share->networkForm, n.form);
        std::vector<int> polled;
        // Nodes are gathered in ascending order, so the expected list must ascend too: {1, 5}, not
        // {5, 1}.
        for (int node = 0; node < 256; ++node)
            if (share->pollNode[node] != 0) polled.push_back(node);
        EXPECT_EQ(polled, n.polled);
        std::vector<int> readers;
        // Zero entries are skipped, so this checks the readers' order but not their slots.
        for (std::uint8_t sub : share->subNode[9])
            if (sub != 0) readers.push_back(sub);
        EXPECT_EQ(readers, n.readers);
        EXPECT_EQ(share->readerType[9], n.readers.empty() ? 0 : 1);
        EXPECT_EQ(share->failCount[9], 0xFF);
    }
}

TEST(DemoInstall, RefusesAFormWithoutADemo)
{
    testsupport::TestEnv env;
    const std::string command =
        std::string("'" PELOX_SOURCE_DIR "/scripts/demo-install.sh' '") + env.Root().string() + "/x' 3 2> /dev/null";
    // Any nonzero status passes, whatever made the command fail.
    EXPECT_NE(std::system(command.c_str()), 0);
}
