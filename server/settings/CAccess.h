#pragma once
// CAccess: the logic of dialog 1357, the three thresholds of the rights file (connection view,
// settings, rights). A combo without a selection keeps the stored byte; bytes 3 to 79 are
// carried. The caller puts the result in force and saves it.

#include "server/settings/SettingsStrings.h"
#include "server/app/AccessLevels.h"
#include "server/dialogs/DialogLogic.h"

class CAccess final : public DialogLogic {
public:
    CAccess(RequestLink& link, DialogHost& host, const AccessLevels& levels)
        : DialogLogic(link, host), levels_(levels) {}
    int DialogId() const override { return IDD_ACCESS; }

    void OnInitDialog();
    // The combos' selections into the working copy.
    void OnOK();
    const AccessLevels& Levels() const { return levels_; }

private:
    AccessLevels levels_;
};
