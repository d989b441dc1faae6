/*
 * Resets the current user to 0 and never reports a cancel.
 */
#include "server/app/StandInLogin.h"

bool StandInLogin::RunLoginDialog()
{
    currentUser_ = 0;
    return true;
}
