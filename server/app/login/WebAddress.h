#pragma once
// The web address behind a popup's title comes from the profile; only an http or https
// address with a host is ever handed to the desktop to open (never a file, a program or
// another scheme). Pure; any thread.

#include <string_view>

// True for "http://host..." or "https://host..." (scheme in any case), without blanks or
// control characters.
bool IsOpenableWebAddress(std::string_view address);
