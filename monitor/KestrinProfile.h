#pragma once
// Kestrin's settings: its own INI file under PELOX (platform::Profile "Kestrin").
//   Settings/PathName   folder of the message and state files; read at start
//   Files/Port          port index of the last run (default -1); read at start, written at exit
//   KestrinDlg/WindowPlacement  the dialog's 44-byte placement record
// Any thread; the program uses it on the window thread.

#include "platform/Profile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* KESTRIN_PROGRAM = "Kestrin";
inline constexpr int KESTRIN_NO_PORT = -1;

// The window placement record, 44 bytes little-endian as the system stores it: length (44),
// flags, show command, minimised position (x, y), maximised position (x, y), normal rectangle
// (left, top, right, bottom).
struct WindowPlacement {
    static constexpr std::size_t SIZE = 44;
    static constexpr std::uint32_t SHOW_NORMAL = 1;
    static constexpr std::uint32_t SHOW_MINIMIZED = 2;
    static constexpr std::uint32_t SHOW_MAXIMIZED = 3;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = SHOW_NORMAL;
    std::int32_t minX = -1, minY = -1, maxX = -1, maxY = -1;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<std::uint8_t> EncodePlacement(const WindowPlacement& p);
// Empty unless `bytes` holds exactly 44 bytes whose length field says 44.
std::optional<WindowPlacement> DecodePlacement(const std::vector<std::uint8_t>& bytes);

// The data folder from a PathName value: empty stays empty (files go to the current folder);
// otherwise a separator is appended when it does not end in one, so "X" and "X\" are the same.
std::string DataFolderOf(std::string_view pathName);

class KestrinProfile {
public:
    KestrinProfile() : profile_(KESTRIN_PROGRAM) {}

    std::string DataFolder() const;
    int Port() const;
    bool WritePort(int portIndex);
    std::optional<WindowPlacement> Placement() const;
    bool WritePlacement(const WindowPlacement& p);

private:
    platform::Profile profile_;
};

// The command-line text the program goes by: the first plain argument (not starting with '-'),
// or, when there is none, all arguments joined by blanks.
std::string KeptCommandLineText(const std::vector<std::string>& arguments);
// The keyword of gateway mode, exactly, same case.
inline constexpr const char* QRV_KEYWORD = "QRV";
inline bool IsQrvCommandLine(std::string_view kept) { return kept == QRV_KEYWORD; }
