#include "server/dialup/MyTapi.h"

#include "platform/SerialDevice.h"
#include "server/dialup/DialString.h"
#include "server/dialup/ModemList.h"

#include <utility>

MyTapi::MyTapi() : MyTapi(ModemListProfile(), nullptr) {}

MyTapi::MyTapi(platform::Profile modemList, std::shared_ptr<LinkSleeper> sleeper)
    : modemList_(std::move(modemList)), sleeper_(sleeper ? std::move(sleeper) : std::make_shared<RealSleeper>())
{
}

MyTapi::~MyTapi()
{
    std::unique_ptr<AtModemLine> line;
    {
        std::lock_guard lock(mutex_);
        stateText_ = TAPI_TEXT_CLOSE;
        line = std::move(line_);
    }
    initialised_ = false;
    // The line's thread must not outlive the object it reports to.
    if (line) line->Close();
}

std::string MyTapi::StateText() const
{
    std::lock_guard lock(mutex_);
    return stateText_;
}

std::string MyTapi::Number() const
{
    std::lock_guard lock(mutex_);
    return number_;
}

void MyTapi::SetText(std::string text)
{
    std::lock_guard lock(mutex_);
    stateText_ = std::move(text);
}

void MyTapi::Post(std::uint32_t wParam)
{
    TapiNotifySink* notify;
    {
        std::lock_guard lock(mutex_);
        notify = notify_;
    }
    if (notify) notify->Post(UM_TAPI_NOTIFY, wParam, 0);
}

void MyTapi::SetCarrierProbe(AtModemLine::CarrierProbe probe)
{
    std::lock_guard lock(mutex_);
    probe_ = std::move(probe);
}

std::shared_ptr<SerialLine> MyTapi::CommLine()
{
    std::lock_guard lock(mutex_);
    return connected_ ? commLine_ : nullptr;
}

std::int32_t MyTapi::InitializeLine()
{
    // The line devices are the modems of the list; a device that names no serial port cannot
    // be spoken to and is skipped. Every AT modem carries data calls.
    const auto modems = ReadModemList(modemList_);
    std::lock_guard lock(mutex_);
    stateText_ = TAPI_TEXT_INITIALIZING;
    initialised_ = true;
    lineDevices_ = static_cast<int>(modems.size());
    for (std::size_t i = 0; i < modems.size(); ++i) {
        if (platform::SerialDevice::ResolvePath(modems[i].attachedTo).empty()) continue;
        chosenDevice_ = static_cast<int>(i);
        chosenPort_ = modems[i].attachedTo;
        break;
    }
    return 0;
}

std::int32_t MyTapi::OpenLine()
{
    std::string port;
    {
        std::lock_guard lock(mutex_);
        if (chosenPort_.empty() || chosenDevice_ >= lineDevices_) return LINEERR_BADDEVICEID;
        port = chosenPort_;
        if (!line_) {
            line_ = std::make_unique<AtModemLine>(*this, sleeper_);
            line_->SetCarrierProbe(probe_);
        }
    }
    const std::int32_t r = line_->Open(port);
    if (r != 0) return r;
    lineOpen_ = true;
    return 0;
}

std::int32_t MyTapi::MakeCall(const std::string& number, TapiNotifySink* notifyWindow)
{
    resultWord_ = 0;
    if (number.size() < TAPI_NUMBER_MIN) return 0;
    // The number goes to the modem as part of a command line: only a dial string may.
    if (!IsSafePhoneNumber(number)) {
        resultWord_ = LINEERR_INVALADDRESS;
        return LINEERR_INVALADDRESS;
    }
    {
        std::lock_guard lock(mutex_);
        notify_ = notifyWindow;
        number_ = number;
    }
    if (!initialised_) {
        const std::int32_t r = InitializeLine();
        if (r != 0) {
            resultWord_ = r;
            return r;
        }
    }
    if (!lineOpen_) {
        const std::int32_t r = OpenLine();
        if (r != 0) {
            Release();
            resultWord_ = r;
            return r;
        }
    }
    line_->ConfigureCall();
    // A request that fails at once brings no message: the result word tells the dial-up
    // window at its next look instead of after its 60 s.
    const std::int32_t r = line_->Dial(number);
    if (r != 0) resultWord_ = r;
    return 0;
}

void MyTapi::LineCallback(const LineMessage& m)
{
    resultWord_.fetch_add(1);
    switch (m.message) {
    case LINE_CALLSTATE: {
        {
            std::lock_guard lock(mutex_);
            if (m.param3 & LINECALLPRIVILEGE_OWNER) callHandle_ = m.device;
        }
        const std::uint32_t state = m.param1;
        if (state == LINECALLSTATE_IDLE) {
            AtModemLine* line;
            {
                std::lock_guard lock(mutex_);
                stateText_ = CallStateText(state, 0);
                callHandle_ = 0;
                line = line_.get();
            }
            // The line object stays until Release on the user-interface thread.
            if (line) line->Close();
            lineOpen_ = false;
            connected_ = false;
        } else if (state == LINECALLSTATE_BUSY) {
            SetText(CallStateText(state, 0));
            Post(TAPI_NOTIFY_BUSY);
        } else if (state == LINECALLSTATE_CONNECTED) {
            std::lock_guard lock(mutex_);
            stateText_ = CallStateText(state, 0);
            commLine_ = line_ ? line_->CallLine() : nullptr;
            if (commLine_) {
                LineTimeouts t;
                t.read = {TAPI_READ_INTERVAL, TAPI_READ_TOTAL_PER_BYTE, TAPI_READ_TOTAL_CONSTANT};
                t.writeTotalPerByte = TAPI_WRITE_TOTAL_PER_BYTE;
                t.writeTotalConstant = TAPI_WRITE_TOTAL_CONSTANT;
                commLine_->SetTimeouts(t);
            }
            connected_ = true;
        } else if (state == LINECALLSTATE_DISCONNECTED) {
            SetText(TAPI_TEXT_DISCONNECTED);
            connected_ = false;
            resultWord_ = -1;
            Post(TAPI_NOTIFY_DISCONNECTED);
            SetText(CallStateText(state, m.param2));
        } else if (std::string text = CallStateText(state, m.param2); !text.empty()) {
            SetText(std::move(text));
        }
        break;
    }
    case LINE_CLOSE:
        SetText(TAPI_TEXT_CLOSE);
        resultWord_ = -1;
        break;
    case LINE_REPLY:
        if (m.param2 == 0) {
            SetText(TAPI_TEXT_REPLY_SUCCESS);
        } else {
            resultWord_ = static_cast<std::int32_t>(m.param2);
            Post(m.param2);
        }
        break;
    default:
        break;
    }
}

void MyTapi::OnWriteFailure()
{
    // Only the notice: the hang-up belongs to the user-interface thread, and it must not run
    // here under the link thread's exchange.
    Post(TAPI_NOTIFY_WRITE_FAILED);
}

int MyTapi::HangUp()
{
    AtModemLine* line;
    {
        std::lock_guard lock(mutex_);
        if (!initialised_) return 0;
        stateText_ = TAPI_TEXT_HANGUP;
        line = line_.get();
    }
    if (line) line->Drop();
    sleeper_->Sleep(TAPI_DROP_WAIT);
    {
        std::lock_guard lock(mutex_);
        callHandle_ = 0;
    }
    if (lineOpen_ && line) line->Close();
    lineOpen_ = false;
    Release();
    return 1;
}

void MyTapi::Release()
{
    std::unique_ptr<AtModemLine> line;
    {
        std::lock_guard lock(mutex_);
        stateText_ = TAPI_TEXT_CLOSE;
        line = std::move(line_);
        // The engine may still hold the call's line for an exchange; the port closes when it
        // lets go, never under it.
        commLine_.reset();
        callHandle_ = 0;
    }
    initialised_ = false;
    lineOpen_ = false;
    connected_ = false;
    if (line) line->Close();
}
