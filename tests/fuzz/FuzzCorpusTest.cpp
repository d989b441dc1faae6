// Every fuzz target's committed corpus replayed through it: nothing crashes (the asan
// configuration checks the memory), and each corpus holds at least one input its parser
// accepts and one it refuses, so both paths stay covered.
#include "tests/fuzz/FuzzTarget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <iterator>
#include <vector>

// gtest names each case by its target, not by the bytes of the struct.
void PrintTo(const FuzzTarget& t, std::ostream* os)
{
    *os << t.name;
}

namespace {

class FuzzCorpus : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, HoldsAnAcceptedAndARefusedInput)
{
    const FuzzTarget& t = GetParam();
    const std::filesystem::path folder = std::filesystem::path(PELOX_FUZZ_CORPUS_DIR) / t.name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    int accepted = 0;
    int refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        (t.parse(bytes.data(), bytes.size()) ? accepted : refused)++;
    }
    EXPECT_GT(accepted, 0) << t.name;
    EXPECT_GT(refused, 0) << t.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(FuzzTargets().begin(), FuzzTargets().end()),
                         [](const testing::TestParamInfo<FuzzTarget>& i) { return std::string(i.param.name); });

} // namespace
