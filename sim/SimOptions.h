#pragma once
// The command line of pelox-sim, parsed and checked:
//
//   pelox-sim --port COMn [--form 0|1|2|3] --node N[:type=T[:fw=V]] ... [--sub N/S[:type=T[:fw=V]]] ...
//             [--nfrdr N/S | --nfrdr S] ...
//             [--events A:K] ... [--hl A:U[=S],...] ... [--panel COMn]
//
// --port    the COM name to link in the devices folder (COM1 .. COM255).
// --form    1 (default): every --node is a door controller addressed directly;
//           0: every --node is a network controller and --sub puts door controllers behind it;
//           2, 3: as 1, with --nfrdr putting network readers on the line.
// --node    node number 0..254, controller type 0..17 (default 0); each number once. Types 5,
//           8, 15 and 17 are fingerprint readers, with firmware V (0..255, default 117) after
//           ":fw=", each with its type's template module (FPD, FP1, SIF; empty at start).
// --sub     form 0: door controller or reader S (1..254) behind network controller N, once per N.
// --rcu     form 0: RCU module S (1..254) of type 0, 1, 2 or 5 behind network controller N.
// --nfrdr   form 0: network reader S (1..254) behind network controller N ("N/S");
//           forms 2, 3: network reader S (0..254) on the line ("S"), a node like the others.
// --events  queue K (1..10000) realistic events on door controller A ("N" in form 1, "N/S"
//           in form 0).
// --hl      537HL units on door controller A (as for --events): A:U[=S],... with units U
//           1..16, each on line or in state S (0..255, e.g. 131 = 0x83 failing).
// --panel   an alarm panel on a pty of its own, linked as this COM name (not --port's): it
//           prints a text record every few seconds.
// Options take their value as the next argument or after '='.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A door controller: `node` on the line, or sub-node `sub` behind network controller `node`.
struct SimAddress {
    std::uint8_t node = 0;
    int sub = -1;   // -1: the line node itself
    bool operator==(const SimAddress&) const = default;
};

struct SimNodeOption {
    std::uint8_t number = 0;
    int type = 0;
    int firmware = 117;   // a fingerprint reader's (types 5, 8, 15, 17)
};

struct SimSubOption {
    std::uint8_t net = 0;
    std::uint8_t number = 0;
    int type = 0;
    int firmware = 117;
};

struct SimEventsOption {
    SimAddress at;
    int count = 0;
};

struct SimHlOption {
    SimAddress at;
    int unit = 1;
    int state = 0;
};

struct SimOptions {
    std::string port;   // "COM1"
    std::string panel;  // the alarm panel's COM name; empty: none
    int form = 1;
    std::vector<SimNodeOption> nodes;
    std::vector<SimSubOption> subs;
    std::vector<SimSubOption> rcus;   // RCU modules (firmware unused)
    std::vector<SimAddress> nfrdrs;   // network readers: N/S in form 0, S (as node) in forms 2, 3
    std::vector<SimEventsOption> events;
    std::vector<SimHlOption> hl;
    bool help = false;  // --help: print the usage, nothing else
};

inline constexpr int SIM_MAX_CONTROLLER_TYPE = 17;
inline constexpr int SIM_MAX_QUEUED_EVENTS = 10000;

// Parses the arguments after the program name. True with `out` filled; false with a one-line
// reason in `error`. Checks ranges, duplicates and that every address names a door controller.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& out, std::string& error);

// "N" or "N/S" (N 0..254, S 1..254); true when well formed.
bool ParseSimAddress(std::string_view text, SimAddress& out);

// The usage text.
std::string SimUsage();
