/*
 * Sets the current user to 0 and returns true on every call.
 */
#include "server/app/CLogin.h"

bool CLogin::RunLoginDialog()
{
    currentUser_ = 0;
    return true;
}
