#pragma once
// The fuzz targets: each is one parser of outside bytes of the system, called as the product
// calls it, on bytes that a fuzzer (fuzz preset) or a committed corpus (the replay test) hands
// it. Each returns whether the parser accepted the bytes, so that the replay test can tell that
// its corpus reaches both the accepting and the refusing paths.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

using FuzzParse = bool (*)(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
    std::string_view name;   // also the corpus folder: tests/fuzz/corpus/<name>/
    FuzzParse parse;
};

std::span<const FuzzTarget> FuzzTargets();
const FuzzTarget* FindFuzzTarget(std::string_view name);

// For the parsers that read a file: writes the bytes to `name` in this process's scratch
// folder (made once, under the temporary folder) and returns the file's path.
std::filesystem::path FuzzFile(std::string_view name, const std::uint8_t* data, std::size_t size);
// The scratch folder itself; XDG_CONFIG_HOME points into it, so the profiles read are its.
const std::filesystem::path& FuzzScratch();
