#include "server/engine/TheSio.h"

// The profile of 537Server and the real roads; the shell hands in its parts before Start.
CMcuSio theSio;
