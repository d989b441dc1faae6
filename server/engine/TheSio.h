#pragma once
// theSio: 537Server's one engine object, built at program start and destroyed at exit after
// theLogin's turn. The shell calls OpenLink, Start, RunLinkThread, Stop and CloseLink on it;
// the dialogs call Transact. Tests build their own CMcuSio instead.

#include "server/engine/CMcuSio.h"

extern CMcuSio theSio;
