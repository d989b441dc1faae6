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

// The pages' limits (their ids are in DoorStrings.h).
namespace rdbpage {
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
