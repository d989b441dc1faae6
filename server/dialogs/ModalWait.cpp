#include "server/dialogs/ModalWait.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <future>

namespace {

constexpr int POLL_MS = 20;

class WaitBox final : public QDialog {
public:
    WaitBox(QWidget* parent, const QString& text) : QDialog(parent)
    {
        setObjectName("modalWait");
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(text, this));
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);
        layout->addWidget(bar);
    }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

} // namespace

bool RunModalWait(QWidget* parent, const QString& text, const std::function<bool()>& wait)
{
    std::future<bool> done = std::async(std::launch::async, wait);
    WaitBox box(parent, text);
    box.show();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(POLL_MS);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) loop.quit();
    });
    poll.start();
    if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) loop.exec();
    box.hide();
    return done.get();
}
