#pragma once
// Loading PeloxComm and PeloxSocket at start-up and binding their twenty functions by name.
//
// Both libraries are taken from one folder, the program's own (ProgramFolder), by their full
// path: never from the current folder or a search path the program does not control. A library
// that cannot be loaded, or that lacks any of its functions, counts as missing. The libraries
// stay loaded for the life of the object; PeloxSocket is freed first, then PeloxComm.
// Start-up and end run on the main thread.

#include "monitor/KestrinApi.h"

#include <filesystem>
#include <memory>
#include <string>

// File names of the two libraries in the program's folder.
inline constexpr const char* PELOXCOMM_FILE = "libPeloxComm.so";
inline constexpr const char* PELOXSOCKET_FILE = "libPeloxSocket.so";

// The folder of the running program (/proc/self/exe); empty when it cannot be read.
std::filesystem::path ProgramFolder();

class KestrinLibraries {
public:
    // Loads libPeloxComm.so, then libPeloxSocket.so, from `folder` and binds every function.
    // Null with `message` set to the message the user is to see when either is missing.
    static std::unique_ptr<KestrinLibraries> Load(const std::filesystem::path& folder, std::string& message);
    ~KestrinLibraries();
    KestrinLibraries(const KestrinLibraries&) = delete;
    KestrinLibraries& operator=(const KestrinLibraries&) = delete;

    const KestrinApi& Api() const { return api_; }

private:
    KestrinLibraries() = default;
    void* comm_ = nullptr;
    void* socket_ = nullptr;
    KestrinApi api_;
};
