#pragma once
// 537Server's three global objects, one of each for the program's whole run: theApp, then
// theLogin, then theSio are built (in that order) before main and destroyed in the reverse
// order after it. theSio is declared in server/engine/TheSio.h.

#include "server/app/login/CLogin.h"
#include "server/app/CVelmorApp.h"
#include "server/engine/TheSio.h"

extern CVelmorApp theApp;
extern CLogin theLogin;
