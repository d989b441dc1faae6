#pragma once
// The start-up's window side over Qt: the document, the main frame and its view, the About
// box, and their showing. Also the start-up's message boxes. User-interface thread.

#include "server/app/CVelmorApp.h"
#include "server/app/frame/CMainFrame.h"
#include "server/app/frame/CVelmorDoc.h"

#include <QTranslator>

#include <memory>

class ServerShell final : public ShellWindow {
public:
    struct Deps {
        CVelmorApp* app = nullptr;
        AppEngine* engine = nullptr;
        LoginService* login = nullptr;
        platform::Profile* profile = nullptr;
        ShellMessages* messages = nullptr;
        std::function<void()> exitProgram;   // ID_APP_EXIT and the system's requests to end
        bool registerWindow = true;
        FilePicker* files = nullptr;         // none: the real file and print dialogs
        DialogCommandHandler dialogCommand;  // the commands whose dialogs live above the shell
        CLogin* accounts = nullptr;          // the account editor's (theLogin)
        DialupWindowOpener openDialup;       // the dial-up window (ID_DIAL)
    };

    explicit ServerShell(Deps deps) : d_(std::move(deps)) {}
    ~ServerShell() override;

    // Takes Qt's own texts in the language the start-up chose, creates the frame (placed as
    // Window Pos/Rect says), shows it minimised, loads the picture.
    bool OpenDocument(const std::filesystem::path& file) override;
    void ShowMainWindow(bool maximised) override;
    // The first step of the shut-down: the frame goes (it withdraws from the engine).
    void DestroyMainWindow();

    CMainFrame* Frame() const { return frame_.get(); }
    CVelmorDoc& Document() { return doc_; }
    void ShowAbout();

private:
    Deps d_;
    CVelmorDoc doc_;
    std::unique_ptr<CMainFrame> frame_;
    QTranslator qtTexts_;   // Qt's own texts in the program's language, installed while the shell lives
};

// The system's start-up services with the shell's message boxes.
class ShellStartupPlatform final : public SystemStartupPlatform {
public:
    explicit ShellStartupPlatform(ShellMessages& messages) : messages_(messages) {}
    void ShowMessage(std::string_view text) override
    {
        messages_.Show(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }

private:
    ShellMessages& messages_;
};
