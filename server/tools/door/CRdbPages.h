#pragma once
// The seven pages the parameter sheet adds after its first good read. The reader and door
// pages show and store the RdbParameterBlock, reloading it at each activation (a second read
// of another controller must not get the first one's values back); the other five read their
// group when shown while `readPending` (set by each good parameter read, cleared by the
// page's own good read) and mark it loaded, so that the write-back sends it. A read is good
// only with RSP_DATA and data up to its last byte; otherwise 10007 and nothing of it taken.

#include "server/tools/door/DoorStrings.h"
#include "server/dialogs/AlarmDayBlock.h"
#include "server/tools/door/RdbPage.h"
#include "server/tools/door/RdbParameterBlock.h"

#include <array>
#include <cstdint>

// The pages' ids: their tab caption and controls.
namespace rdbpage {
inline constexpr int IDS_TAB_READER = 10077;
inline constexpr int IDS_TAB_DOOR = 10076;
inline constexpr int IDS_TAB_HELP = 10074;
inline constexpr int IDS_TAB_RELAY = 10078;
inline constexpr int IDS_TAB_DAILY = 10072;
inline constexpr int IDS_TAB_DI = 10075;
inline constexpr int IDS_SUNDAY = 10015;   // to 10021 Saturday

// Reader page.
inline constexpr int IDC_NEW_NODE = 1201, IDC_MAIN = 1202, IDC_READER_FIRST = 1185;
inline constexpr int IDC_OPTION_FIRST = 1296;   // 1296..1302: options bits 6 down to 0
inline constexpr int IDC_AUTO_GROUP = 1297, IDC_DI1_ALL = 1301, IDC_AUTO_RESET = 1302;
inline constexpr int IDC_K2_ON_LOSS = 1304, IDC_FIRMWARE = 1303, IDC_CLEAR = 1366;
// Door page.
inline constexpr int IDC_DOOR_FIRST = 1203, IDC_DOOR9_FIRST = 1215;
inline constexpr int IDC_W1_DOOR = 1448, IDC_W2_DOOR = 1451, IDC_W1_IN = 1450, IDC_W2_OUT = 1452;
inline constexpr int IDC_W1_ARMING = 1453, IDC_W2_ARMING = 1454;
// Code page.
inline constexpr int IDC_LINK_CODE_FIRST = 1211, IDC_HELP_CODE_FIRST = 1223;
// Output-link page.
inline constexpr int IDC_RELAY_READER = 1248, IDC_K_FIRST = 1228, IDC_RELAY_BOX_FIRST = 1232;
inline constexpr int IDC_EXK_FIRST = 1240, IDC_PULSE_FIRST = 1453;
// Timed-output page.
inline constexpr int IDC_ROW_PAGE = 1249, IDC_DAY = 1255, IDC_TIME_FIRST = 1260, IDC_SECONDS_FIRST = 1266;
inline constexpr int IDC_SECONDS_LABEL_FIRST = 1272, IDC_TIME_LABEL_FIRST = 1278, IDC_ROW_K_FIRST = 1305;
// Input-linkage page.
inline constexpr int IDC_DI = 1259, IDC_DI_READER_FIRST = 1305, IDC_DI_READER9_FIRST = 1313;
inline constexpr int IDC_DI_K_FIRST = 1321, IDC_DI_RELAY_FIRST = 1325, IDC_DI_RELAY8_FIRST = 1333;
inline constexpr int IDC_K_SECONDS_FIRST = 1341, IDC_PROMPT_SECONDS = 1365;
// Parking page.
inline constexpr int IDC_FULL = 1361, IDC_TOTAL = 1362, IDC_INSIDE = 1363, IDC_EMPTY = 1364;

inline constexpr int ALARM_ROWS = 6;
inline constexpr int ALARM_MINUTES = 1440;
inline constexpr long long PULSE_MAX_MS = 600000;
inline constexpr int CODE_MAX = 9999;
inline constexpr int PARKING_MAX = 5000;
} // namespace rdbpage

class CRdbReader final : public RdbPage {
public:
    using RdbPage::RdbPage;
    int DialogId() const override { return IDD_RDB_READER; }
    int TabCaption() const override { return rdbpage::IDS_TAB_READER; }
    void Load() override;
    bool Store() override;
    // The fields from a good parameter read.
    void SetFromBlock(const RdbParameterBlock& b);
    void OnClearRecords();

    std::uint8_t newNodeId = 0;
    bool mainController = false;
    std::array<bool, RDB_READERS> readers{};
    std::array<bool, 7> optionFlags{};   // boxes 1296..1302: options bits 6..0
    bool k2OnLoss = false;
};

class CRdbDoor final : public RdbPage {
public:
    using RdbPage::RdbPage;
    int DialogId() const override { return IDD_RDB_DOOR; }
    int TabCaption() const override { return rdbpage::IDS_TAB_DOOR; }
    void Load() override;
    bool Store() override;
    // The anti-passback controls are shown and stored: firmware above 96 and a good APB read.
    bool ApbShown() const;
};

// A page that reads its group when shown while readPending.
class RdbReadingPage : public RdbPage {
public:
    using RdbPage::RdbPage;
    void OnInitDialog() override { ReadWhenPending(); }
    void OnSetActive() override { ReadWhenPending(); }
    void ReadWhenPending()
    {
        if (readPending) Read();
    }
    // The group's requests; true (group loaded, readPending cleared) when all were good.
    virtual bool Read() = 0;
    bool readPending = false;
};

class CRdbHelp final : public RdbReadingPage {
public:
    using RdbReadingPage::RdbReadingPage;
    int DialogId() const override { return IDD_RDB_HELP; }
    int TabCaption() const override { return rdbpage::IDS_TAB_HELP; }
    void Load() override;
    bool Store() override;
    bool Read() override;

    std::array<std::uint32_t, 4> linkCodes{};
    std::array<std::uint32_t, 4> helpCodes{};
};

class CRdbRelay final : public RdbReadingPage {
public:
    using RdbReadingPage::RdbReadingPage;
    int DialogId() const override { return IDD_RDB_RELAY; }
    int TabCaption() const override { return rdbpage::IDS_TAB_RELAY; }
    void OnInitDialog() override;
    void Load() override;
    bool Store() override;
    bool Read() override;
    void OnSelendokReader();
    void ShowReader();
    void CollectReader();
    // The pulse times go out: read from the controller, or typed on this page.
    bool PulsesToWrite() const { return pulsesRead || pulsesTyped; }

    std::uint8_t currentReader = 0;
    RelayLinkTable table{};
    std::array<std::uint32_t, 8> pulseMs{};
    bool pulsesRead = false;
    bool pulsesTyped = false;
};

class CRdbDailyAlm final : public RdbReadingPage {
public:
    using RdbReadingPage::RdbReadingPage;
    int DialogId() const override { return IDD_RDB_DAILY; }
    int TabCaption() const override { return rdbpage::IDS_TAB_DAILY; }
    void OnInitDialog() override;
    void Load() override;
    bool Store() override;
    bool Read() override;
    void OnSelendokDay();
    void OnSelendokPage();
    // A slider moved: the label beside it.
    void OnHScroll(int slider);
    void ShowRows();
    void CollectRows();

    int rowPage = 0;
    int shownDay = 0;
    std::array<AlarmDayBlock, ALARM_DAYS> days{};
};

class CRdbDIOpen final : public RdbReadingPage {
public:
    using RdbReadingPage::RdbReadingPage;
    int DialogId() const override { return IDD_RDB_DI; }
    int TabCaption() const override { return rdbpage::IDS_TAB_DI; }
    void OnInitDialog() override;
    void Load() override;
    bool Store() override;
    bool Read() override;
    void OnSelendokInput();
    void ShowInput();
    // False (nothing taken) when an edit is out of its range.
    bool CollectInput();

    int shownInput = 0;
    DiLinkTable table{};
};

class CRdbParking final : public RdbReadingPage {
public:
    using RdbReadingPage::RdbReadingPage;
    int DialogId() const override { return IDD_RDB_PARKING; }
    int TabCaption() const override { return 0; }
    void OnInitDialog() override;
    void Load() override;
    bool Store() override;
    bool Read() override;
    void OnSelendokFull();
    void OnSelendokEmpty();
    void ShowParking();

    std::uint8_t emptyOutput = 0;
    std::uint8_t fullOutput = 0;
    std::uint32_t carsInside = 0;
    std::uint32_t totalSpaces = 0;
};
