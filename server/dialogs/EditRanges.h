#pragma once
// The range checks of a dialog's numeric edits when its values are taken: the first edit that
// holds no number or one outside its range shows the range message (IDS_INT_RANGE with the
// bounds) and stops the taking.

#include "server/dialogs/DialogControls.h"
#include "server/dialogs/DialogHost.h"
#include "server/dialogs/ToolStrings.h"

#include <span>
#include <string>

struct EditRange {
    int control;
    long long min;
    long long max;
};

inline bool EditsInRange(const DialogControls& controls, DialogHost& host, std::span<const EditRange> edits)
{
    for (const EditRange& e : edits) {
        const auto n = controls.Number(e.control);
        if (!n || *n < e.min || *n > e.max) {
            host.ShowMessage(IDS_INT_RANGE, {std::to_string(e.min), std::to_string(e.max)});
            return false;
        }
    }
    return true;
}
