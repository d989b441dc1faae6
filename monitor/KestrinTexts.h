/*
 * Holds the message, caption and label texts as constants, some of them printf-style formats whose
 * arguments must match in number and type.
 */
#pragma once
// Kestrin's texts: English literals, kept as the program has always shown them.

inline constexpr const char* TXT_NO_PELOXCOMM = "Cann't load PeloxComm.Dll !";
inline constexpr const char* TXT_NO_PELOXSOCKET = "Cann't load PeloxSocket.Dll !";
inline constexpr const char* TXT_NO_PORT_OBJECT = "Cann't create communication device !";
inline constexpr const char* TXT_NO_SOCKET_LAYER = "Cann't load WinSock 2.0 DLL !";
inline constexpr const char* TXT_NO_SOCKET_OBJECT = "Cann't create socket device !";
// Port indexes count from 0 for COM1, so an index is one less than the number that names the port
// here.
inline constexpr const char* TXT_OPEN_FAILED = "Cann't open serial port:COM%d !";
inline constexpr const char* TXT_CONNECT_FAILED = "Cann't connect to %03d.%03d.%03d.%03d !";
inline constexpr const char* TXT_TIMEOUT = "Timeout !";
// OnStartStopMonitor returns this when the selected port index is not a serial one.
inline constexpr const char* TXT_SELECT_PORT = "Select available comm port first, please !";
inline constexpr const char* TXT_RUN_SERVER = "Please Run 537Server Program First then try to monitor again !";
// The dialog framework's own messages for a number box.
inline constexpr const char* TXT_DID_NOT_NUMBER = "Please enter an integer.";
// The limits are part of the text, so they don't follow a change of the box's range.
inline constexpr const char* TXT_DID_RANGE = "Please enter an integer between 1 and 255.";

inline constexpr const char* TXT_CAPTION = "Serial Port Viewer";
inline constexpr const char* TXT_TRAY_TIP = "Comm Monitor";
inline constexpr const char* TXT_TRAY_HELD_BACK = "Comm Monitor: alarm records held back (537Server busy)";
// Needs an unsigned long long argument; cast a std::uint64_t, which may be another type.
inline constexpr const char* TXT_TRAY_RECORDS_LOST = "Comm Monitor: %llu alarm records lost (queue full)";
// In a Qt label the & makes the next letter, M, the shortcut key.
inline constexpr const char* TXT_START_MONI = "Start &Moni";
inline constexpr const char* TXT_STOP_MONI = "Stop Moni";
inline constexpr const char* TXT_ABOUT_ITEM = "&About Kestrin...";
inline constexpr const char* TXT_ABOUT_CAPTION = "About Kestrin";
inline constexpr const char* TXT_VERSION = "Kestrin Version 1.0";
inline constexpr const char* TXT_MAKER_NOTICE = "Copyright (C) 2024-%d Pelox. All rights reserved.";
inline constexpr const char* TXT_MAKER_URL = "https://pelox.example/";
