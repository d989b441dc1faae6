#pragma once
// Per-program settings: the stand-in for the registry profile PELOX\<program>.
// One INI file per program, $XDG_CONFIG_HOME/PELOX/<program>.ini (else ~/.config/PELOX).
// Sections and keys are compared without case. Every read sees the file as it is now
// (another program or dialog may have rewritten it); every write replaces the file
// atomically (temp file, fsync, rename) under a lock shared by all writers.
// Safe to call from any thread.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Profile {
public:
    explicit Profile(std::string program);

    // The INI file of a program.
    static std::filesystem::path PathFor(std::string_view program);
    const std::filesystem::path& Path() const { return path_; }

    // A number; def when the key is missing or does not start with a number.
    int GetInt(std::string_view section, std::string_view key, int def) const;
    // A string; def when the key is missing.
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view def = {}) const;
    // A binary value stored as hex; false (out untouched) when missing or malformed.
    bool GetBinary(std::string_view section, std::string_view key, std::vector<std::uint8_t>& out) const;

    // Writes return true when the file was replaced. Values are stored as given (UTF-8 text,
    // binary as upper-case hex). A value holding CR, LF or NUL, or a section or key name that
    // the file could not give back unchanged (empty, surrounding blanks, '=' in a key, ']' in
    // a section), is refused: false, and the file is left as it was.
    bool WriteInt(std::string_view section, std::string_view key, int value);
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteBinary(std::string_view section, std::string_view key, const std::vector<std::uint8_t>& value);

    // The values of one change (a dialog's OK) written together: held until Commit, which
    // replaces the file once with all of them, or writes none when any is refused or the write
    // fails; a batch dropped without Commit writes nothing. One thread at a time.
    class Batch {
    public:
        explicit Batch(Profile& profile) : profile_(profile) {}
        void WriteInt(std::string_view section, std::string_view key, int value);
        void WriteString(std::string_view section, std::string_view key, std::string_view value);
        // True when the file holds every value now (also when none was given).
        bool Commit();

    private:
        Profile& profile_;
        std::vector<std::array<std::string, 3>> values_;   // section, key, value
    };

private:
    bool WriteAll(const std::vector<std::array<std::string, 3>>& values);

    std::string program_;
    std::filesystem::path path_;
};

} // namespace platform
