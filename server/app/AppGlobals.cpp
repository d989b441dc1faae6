#include "server/app/AppGlobals.h"

// theApp and theLogin are built before every object of default priority, theSio among them,
// and so destroyed after it: theSio, theLogin, theApp.
CVelmorApp theApp __attribute__((init_priority(1001)));
CLogin theLogin __attribute__((init_priority(1002)));
