#pragma once
// What only tests read of the engine: flags and pointers that no caller of the program needs.

#include "server/engine/CMcuSio.h"

class CMcuSioTestPeer {
public:
    static bool PauseRequested(const CMcuSio& sio) { return sio.pause_.load(); }
    static bool ThreadRunning(const CMcuSio& sio) { return sio.threadRunning_.load(); }
    static bool PlanChanged(const CMcuSio& sio) { return sio.planChanged_.load(); }
    static LinkIndicator* MainFrame(const CMcuSio& sio) { return sio.mainFrame_.Get(); }
};
