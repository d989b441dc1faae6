#pragma once
// Stand-ins for the GSM road's seams: a scripted PeloxComm that answers AT command lines and
// frames as a modem would, recorders for the main frame's icons, popups and notices, and
// sleepers. Each test makes its own.

#include "server/dialup/GsmWorkbook.h"
#include "server/road/LinkIndicator.h"
#include "server/road/LinkSleeper.h"
#include "server/dialup/PeloxCommApi.h"
#include "server/road/PopupSink.h"
#include "server/dialup/TapiNotifySink.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace gsmfakes {

// CR and LF shown as \r and \n, for readable call logs.
inline std::string Shown(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// PeloxComm with a scripted modem. Raw requests are looked up by their text: each answer is a
// list of chunks, the first returned by the transaction and the others by the following
// hand-overs (one each, then nothing). An entry with several answers uses one per request;
// the last one stays. Framed requests go to `framed`. Every call is logged:
//   "Open 2" "Open 2 failed" "Close" "Raw" "Framed" "W <text>" "F <hex>" "R <n>" "Delete"
class FakePeloxComm final : public PeloxCommApi {
public:
    using Answer = std::vector<std::string>;

    std::set<int> openable = {0, 1, 2, 3, 4};
    std::map<std::string, std::deque<Answer>> raw;
    std::function<std::vector<std::uint8_t>(const std::uint8_t*, std::size_t)> framed;
    std::vector<std::string> log;
    int rawWritesWithoutReply = 0;   // raw requests sent with no reply buffer
    bool portObjects = true;

    void Script(const std::string& request, Answer answer) { raw[request].push_back(std::move(answer)); }
    int Count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
    // Position of the first log entry equal to `entry` from `from` on; -1 when none.
    int Find(const std::string& entry, int from = 0) const
    {
        for (std::size_t i = static_cast<std::size_t>(from); i < log.size(); ++i)
            if (log[i] == entry) return static_cast<int>(i);
        return -1;
    }
    // The W entries only.
    std::vector<std::string> Writes() const
    {
        std::vector<std::string> w;
        for (const auto& e : log)
            if (e.rfind("W ", 0) == 0) w.push_back(e.substr(2));
        return w;
    }

    PeloxPort* CreatePPort() override { return portObjects ? reinterpret_cast<PeloxPort*>(&token_) : nullptr; }
    std::int32_t DeletePPort(PeloxPort*) override
    {
        log.push_back("Delete");
        return 1;
    }
    std::int32_t OpenPComm(PeloxPort*, std::int32_t index) override
    {
        const bool ok = openable.count(index) != 0;
        log.push_back("Open " + std::to_string(index) + (ok ? "" : " failed"));
        open_ = ok;
        type_ = SP_TYPE_FRAMED;
        pending_.clear();
        return ok ? 1 : 0;
    }
    std::int32_t ClosePComm(PeloxPort*) override
    {
        log.push_back("Close");
        open_ = false;
        return 1;
    }
    std::int32_t SetCommType(PeloxPort*, std::int32_t type) override
    {
        if (type != type_) log.push_back(type == SP_TYPE_RAW ? "Raw" : "Framed");
        type_ = type;
        return 1;
    }
    std::int32_t ReadWritePComm(PeloxPort*, const std::uint8_t* request, std::uint8_t* reply,
                                std::uint16_t* count) override
    {
        const std::size_t n = *count;
        *count = 0;
        pending_.clear();
        if (type_ == SP_TYPE_FRAMED) {
            std::string hex;
            for (std::size_t i = 0; i < n; ++i) {
                char b[4];
                std::snprintf(b, sizeof b, i ? " %02X" : "%02X", request[i]);
                hex += b;
            }
            log.push_back("F " + hex);
            if (!open_ || !framed || !reply) return 0;
            const auto r = framed(request, n);
            if (!r.empty()) std::memcpy(reply, r.data(), r.size());
            *count = static_cast<std::uint16_t>(r.size());
            return r.empty() ? 0 : 1;
        }
        const std::string text(reinterpret_cast<const char*>(request), n);
        log.push_back("W " + Shown(text));
        if (!reply) ++rawWritesWithoutReply;
        if (!open_ || !reply) return 0;
        auto it = raw.find(text);
        if (it == raw.end() || it->second.empty()) return 0;
        Answer a = it->second.front();
        if (it->second.size() > 1) it->second.pop_front();
        if (a.empty()) return 0;
        std::memcpy(reply, a[0].data(), a[0].size());
        *count = static_cast<std::uint16_t>(a[0].size());
        pending_.assign(a.begin() + 1, a.end());
        return a[0].empty() ? 0 : 1;
    }
    std::int32_t ReadPComm(PeloxPort*, std::uint8_t* buffer, std::uint16_t* count) override
    {
        const std::size_t cap = *count;
        log.push_back("R " + std::to_string(cap));
        *count = 0;
        if (pending_.empty()) return 0;
        const std::string chunk = pending_.front();
        pending_.pop_front();
        std::memcpy(buffer, chunk.data(), std::min(cap, chunk.size()));
        *count = static_cast<std::uint16_t>(chunk.size());
        return chunk.empty() ? 0 : 1;
    }

private:
    int token_ = 0;
    bool open_ = false;
    int type_ = SP_TYPE_FRAMED;
    std::deque<std::string> pending_;
};

// Records waits without sleeping.
class RecordingSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override
    {
        std::lock_guard lock(mutex);
        waits.push_back(d);
    }
    int Count(std::chrono::milliseconds d) const
    {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count(waits.begin(), waits.end(), d));
    }
    mutable std::mutex mutex;
    std::vector<std::chrono::milliseconds> waits;
};

// Sleeps a tenth of every wait: the modem conversation keeps its proportions at a tenth of
// the time (the simulated modem's guard time is set to match).
class ScaledSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d / 10); }
};

struct Popup {
    std::string title, text;
    bool operator==(const Popup&) const = default;
};

// The main frame as the GSM road uses it.
class RecordingShell final : public LinkIndicator, public PopupSink {
public:
    void SetLinkIcon(int id) override
    {
        std::lock_guard lock(mutex);
        icons.push_back(id);
    }
    void SetPopupText(const std::string& title, const std::string& text) override
    {
        std::lock_guard lock(mutex);
        pendingTitle = title;
        pendingText = text;
    }
    void PostShowPopup() override
    {
        std::lock_guard lock(mutex);
        popups.push_back({pendingTitle, pendingText});
    }
    std::vector<Popup> Popups() const
    {
        std::lock_guard lock(mutex);
        return popups;
    }
    std::vector<int> Icons() const
    {
        std::lock_guard lock(mutex);
        return icons;
    }
    mutable std::mutex mutex;
    std::vector<int> icons;
    std::vector<Popup> popups;
    std::string pendingTitle, pendingText;
};

// The window that asked for a modem call.
class RecordingNotify final : public TapiNotifySink {
public:
    void Post(unsigned message, std::uint32_t wParam, std::int32_t lParam) override
    {
        std::lock_guard lock(mutex);
        if (message == UM_TAPI_NOTIFY && lParam == 0) notices.push_back(wParam);
        else notices.push_back(0xFFFFFFFFu);
    }
    std::vector<std::uint32_t> Notices() const
    {
        std::lock_guard lock(mutex);
        return notices;
    }
    mutable std::mutex mutex;
    std::vector<std::uint32_t> notices;
};

// A workbook in memory.
class FakeWorkbook final : public GsmWorkbook {
public:
    bool Create(const std::filesystem::path& path, std::string_view sheet, const std::vector<Column>& columns,
                const std::vector<GsmRow>& rows) override
    {
        ++creates;
        createdPath = path;
        createdSheet = std::string(sheet);
        createdColumns = columns;
        createdRows = rows;
        return createOk;
    }
    bool ReadRows(const std::filesystem::path&, std::string_view sheet, std::vector<GsmRow>& out) override
    {
        readSheet = std::string(sheet);
        const std::size_t n = std::min(rows.size(), failAfter);
        out.insert(out.end(), rows.begin(), rows.begin() + static_cast<long>(n));
        return n == rows.size();
    }
    int creates = 0;
    bool createOk = true;
    std::filesystem::path createdPath;
    std::string createdSheet, readSheet;
    std::vector<Column> createdColumns;
    std::vector<GsmRow> createdRows;
    std::vector<GsmRow> rows;
    std::size_t failAfter = static_cast<std::size_t>(-1);   // rows read before a read error
};

} // namespace gsmfakes
