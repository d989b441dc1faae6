#pragma once
// The state of a dialog's controls by control id, as its logic class holds it: for each control
// a number (edit values as typed are text; check boxes and radios 0/1; combo boxes the chosen
// index, -1 none; time pickers minutes after midnight), a text (edits, labels), a combo box's
// entries, and whether it is enabled. The thin QDialog copies this into its widgets (objectName "id<control>") after
// each handler and the widgets' input back before each. No widgets here.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ControlState {
    int value = 0;
    std::string text;
    bool enabled = true;
    bool label = false;               // a label whose text the logic sets (else its caption stays)
    std::vector<std::string> items;   // a combo box's entries
};

class DialogControls {
public:
    void SetValue(int id, int v) { map_[id].value = v; }
    int Value(int id) const { return Get(id).value; }
    void SetChecked(int id, bool on) { SetValue(id, on ? 1 : 0); }
    bool Checked(int id) const { return Value(id) != 0; }
    void SetText(int id, std::string_view t) { map_[id].text = std::string(t); }
    const std::string& Text(int id) const { return Get(id).text; }
    // A label's or button's text set by the logic (a version or status line, a switch's state).
    void SetLabel(int id, std::string_view t)
    {
        SetText(id, t);
        map_[id].label = true;
    }
    void SetItems(int id, std::vector<std::string> items) { map_[id].items = std::move(items); }
    const std::vector<std::string>& Items(int id) const { return Get(id).items; }
    void Enable(int id, bool on = true) { map_[id].enabled = on; }
    void Disable(int id) { Enable(id, false); }
    bool Enabled(int id) const { return Get(id).enabled; }
    // The edit's text as a decimal number; nullopt when it is not one.
    std::optional<long long> Number(int id) const;
    void SetNumber(int id, long long v) { SetText(id, std::to_string(v)); }

    const std::map<int, ControlState>& All() const { return map_; }

private:
    const ControlState& Get(int id) const
    {
        static const ControlState none;
        auto it = map_.find(id);
        return it == map_.end() ? none : it->second;
    }
    std::map<int, ControlState> map_;
};
