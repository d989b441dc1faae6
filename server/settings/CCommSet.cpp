/*
 * Translates between the stored communication settings and the dialog's controls. OnInitDialog
 * shows the values, the slider and folder handlers update them as the operator acts, and OnOK
 * collects only the radios and the check box.
 */
#include "server/settings/CCommSet.h"

#include "server/app/AppProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string CommPortUpper(std::string_view port)
{
    std::string up(port);
    // The unsigned char parameter matters: toupper is undefined for negative char values.
    std::transform(up.begin(), up.end(), up.begin(), [](unsigned char c) { return std::toupper(c); });
    return up;
}

int CommChoiceOfPort(std::string_view port)
{
    const std::string up = CommPortUpper(port);
    // The length test keeps longer names out: "com3" gives 2, while "COM10" falls through to the
    // modem.
    if (up.size() == 4 && up.starts_with("COM") && up[3] >= '1' && up[3] <= '7') return up[3] - '1';
    if (up == "SERV") return COMM_CHOICE_SERVER;
    return COMM_CHOICE_MODEM;
}

std::string CommIntervalText(int position)
{
    char buf[24];
    // The width pads short values: position 5 gives " 500ms", position 50 gives "5000ms".
    std::snprintf(buf, sizeof buf, "%4dms", position * COMM_INTERVAL_STEP_MS);
    return buf;
}

void CCommSet::OnInitDialog()
{
    for (std::size_t i = 0; i < COMM_LINK_RADIOS.size(); ++i)
        controls_.SetChecked(COMM_LINK_RADIOS[i], static_cast<int>(i) == v_.linkChoice);
    controls_.Enable(COMM_LINK_RADIOS[COMM_CHOICE_MODEM], !v_.modemName.empty());
    controls_.SetChecked(IDC_COMM_POLL_CHECK, v_.poll);
    controls_.SetText(IDC_COMM_SERVER_FOLDER, v_.serverFolder);
    // Only the display is capped: position 80 shows as 50 while v_ keeps 80.
    controls_.SetValue(IDC_COMM_INTERVAL_SLIDER, std::min(v_.intervalPosition, COMM_INTERVAL_POSITIONS));
    controls_.SetLabel(IDC_COMM_INTERVAL_TEXT, CommIntervalText(std::min(v_.intervalPosition, COMM_INTERVAL_POSITIONS)));
}

void CCommSet::OnHScroll(int position)
{
    v_.intervalPosition = std::clamp(position, 0, COMM_INTERVAL_POSITIONS);
    controls_.SetValue(IDC_COMM_INTERVAL_SLIDER, v_.intervalPosition);
    controls_.SetLabel(IDC_COMM_INTERVAL_TEXT, CommIntervalText(v_.intervalPosition));
}

void CCommSet::OnServerFolder()
{
    std::string folder = Host().FolderName(COMM_FOLDER_TITLE, profile_.GetString(SEC_COMM, KEY_SERVER_NAME));
    if (folder.empty()) return;
    if (folder.back() != '/') folder += '/';
    v_.serverFolder = folder;
    controls_.SetText(IDC_COMM_SERVER_FOLDER, folder);
    // Written here, so a later Cancel does not take the folder back.
    profile_.WriteString(SEC_COMM, KEY_SERVER_NAME, folder);
}

void CCommSet::OnOK()
{
    // With no radio checked, linkChoice keeps its earlier value.
    for (std::size_t i = 0; i < COMM_LINK_RADIOS.size(); ++i)
        if (controls_.Checked(COMM_LINK_RADIOS[i])) v_.linkChoice = static_cast<int>(i);
    v_.poll = controls_.Checked(IDC_COMM_POLL_CHECK);
}
