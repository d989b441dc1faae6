#include "server/settings/ImportProgressDialog.h"

#include "server/app/CommandIds.h"
#include "server/settings/SettingsStrings.h"
#include "server/dialogs/DialogHost.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

namespace {

constexpr int PROGRESS_REFRESH_MS = 50;

// Closed only by the worker's end or the program's.
class ProgressDialog final : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

} // namespace

void ImportProgressDialog::Run(std::size_t total, const std::function<void(ImportProgress&)>& job)
{
    ImportProgress progress;
    std::atomic<bool> finished{false};
    ProgressDialog dialog(parent_);
    dialog.setObjectName("importProgress");
    dialog.setModal(true);
    dialog.setWindowTitle(QString::fromStdString(strings_.Get(std::to_string(ID_IMPORT_MESSAGE_FILE))).section('\n', 0, 0));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(&dialog);
    auto* bar = new QProgressBar(&dialog);
    bar->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT32_MAX)));
    layout->addWidget(label);
    layout->addWidget(bar);
    const std::string text = strings_.Get(IDS_IMPORT_PROGRESS);
    // As wide as the last count it shows, so that no count is cut while the window runs.
    label->setText(QString::fromStdString(FormatMessage(text, {std::to_string(total), std::to_string(total)})));
    label->setMinimumWidth(label->sizeHint().width());
    auto refresh = [&] {
        const std::size_t done = progress.done.load();
        bar->setValue(static_cast<int>(std::min<std::size_t>(done, INT32_MAX)));
        label->setText(QString::fromStdString(FormatMessage(text, {std::to_string(done), std::to_string(total)})));
        if (finished.load()) dialog.accept();
    };
    refresh();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, refresh);
    std::thread worker([&] {
        job(progress);
        finished.store(true);
    });
    timer.start(PROGRESS_REFRESH_MS);
    dialog.exec();
    timer.stop();
    progress.stop.store(true);
    worker.join();
}
