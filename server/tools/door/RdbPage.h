#pragma once
// RdbPage: one page of the parameter sheet, a property page without widgets. The sheet calls
// Load (data exchange towards the controls) and OnInitDialog when it creates the page, then
// OnSetActive and Load at each later activation, and Store (data exchange towards the members
// and the block) when the page is left; Store false: the range message was shown, the page
// stays. Requests and messages go through the sheet.

#include "server/dialogs/DialogLogic.h"

class CRdbShell;

class RdbPage : public DialogLogic {
public:
    explicit RdbPage(CRdbShell& sheet);
    // The tab's caption: a string id, or 0 for the dialog's own caption.
    virtual int TabCaption() const = 0;
    virtual void Load() {}
    virtual void OnInitDialog() {}
    virtual void OnSetActive() {}
    virtual bool Store() { return true; }

protected:
    CRdbShell& sheet_;
};
