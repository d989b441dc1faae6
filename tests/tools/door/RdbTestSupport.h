#pragma once
// What the parameter sheet's tests share: a sheet over a scripted link with a network form the
// test sets, parameter replies, and the requests of a first good read.

#include "server/tools/door/CRdbShell.h"
#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace rdbtest {

// The 24 data bytes of a CMD_READ_PARAMETERS reply: node, kind, options 0x91, readers 0x0F and
// 0x81, door numbers 1..16, firmware, the marker 0xA5, options2.
inline std::string Parameters(std::uint8_t node, std::uint8_t firmware, std::uint8_t options2 = 0x01,
                              std::uint8_t kind = 3)
{
    std::vector<std::uint8_t> d = {node, kind, 0x91, 0x0F, 0x81};
    for (int i = 1; i <= 16; ++i) d.push_back(static_cast<std::uint8_t>(i));
    d.push_back(firmware);
    d.push_back(0xA5);
    d.push_back(options2);
    return testsupport::ToHex(d);
}

// A relayed reply: the outer LEN, the inner reply's LEN, DID, code, data.
inline std::string Relayed(std::uint8_t node, std::uint8_t code, const std::string& dataHex = {})
{
    auto inner = testsupport::FromHex(mcutest::Reply(node, code, dataHex));
    inner.insert(inner.begin(), static_cast<std::uint8_t>(inner[0] + 1));
    return testsupport::ToHex(inner);
}

// APB reply data: byte 0 unused, door numbers 17 and 18 in 1 and 2, flags 0xC0 and 0x88 in 5, 6.
inline const std::string APB = "00 11 12 00 00 C0 88";

struct SheetFixture : ::testing::Test {
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    AppStrings strings;
    std::int32_t form = 1;
    CRdbShell sheet{link, host, [this] { return form; }, strings};

    // A new sheet in place of the old one, over the same link and host.
    void Reopen()
    {
        sheet.~CRdbShell();
        new (&sheet) CRdbShell(link, host, [this] { return form; }, strings);
    }
    DialogControls& Nol() { return sheet.nol.Controls(); }
    // Opens the sheet (form 1: no request) and reads node `node` with `firmware`.
    void OpenAndRead(std::uint8_t node = 5, std::uint8_t firmware = 0x72, std::uint8_t options2 = 0x01)
    {
        sheet.OnInitDialog();
        Read(node, firmware, options2);
    }
    void Read(std::uint8_t node, std::uint8_t firmware, std::uint8_t options2 = 0x01)
    {
        link.Expect("02 " + mcutest::Byte(node) + " 12",
                    mcutest::Reply(node, 0x03, Parameters(node, firmware, options2)));
        if (firmware > 96) link.Expect("02 " + mcutest::Byte(node) + " 5A", mcutest::Reply(node, 0x03, APB));
        if (sheet.ActivePage() != 0) {
            ASSERT_TRUE(sheet.SetActivePage(0));
        }
        sheet.nol.Controls().SetNumber(rdbnol::IDC_NODE, node);
        sheet.nol.OnRead();
    }
    // Shows the page of `page` (by the order the pages were added).
    bool Show(const RdbPage& page)
    {
        for (std::size_t i = 0; i < sheet.PageCount(); ++i)
            if (&sheet.Page(i) == &page) return sheet.SetActivePage(i);
        ADD_FAILURE() << "page not added";
        return false;
    }
};

} // namespace rdbtest
