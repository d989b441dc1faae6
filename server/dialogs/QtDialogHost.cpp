#include "server/dialogs/QtDialogHost.h"

#include "server/dialogs/DialogLogic.h"
#include "server/dialogs/LinkPause.h"
#include "server/dialogs/ModalWait.h"

#include <QApplication>

void QtDialogHost::ShowMessage(int stringId, std::vector<std::string> args, MessageIcon icon)
{
    messages_.Show(QString::fromStdString(FormatMessage(strings_.Get(stringId), args)), icon == MessageIcon::Error);
}

void QtDialogHost::Beep()
{
    QApplication::beep();
}

bool QtDialogHost::RunDialog(DialogLogic& logic)
{
    auto it = factories_.find(logic.DialogId());
    return it != factories_.end() && it->second(logic, Front());
}

std::string QtDialogHost::OpenFileName(std::string_view filter)
{
    return files_.OpenFileName(Front(), QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())))
        .toStdString();
}

std::string QtDialogHost::SaveFileName(std::string_view filter, std::string_view suggested)
{
    return files_
        .SaveFileName(Front(), QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())),
                      QString::fromUtf8(suggested.data(), static_cast<qsizetype>(suggested.size())))
        .toStdString();
}

std::string QtDialogHost::FolderName(std::string_view title, std::string_view start)
{
    return files_
        .FolderName(Front(), QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                    QString::fromUtf8(start.data(), static_cast<qsizetype>(start.size())))
        .toStdString();
}

bool QtDialogHost::WaitModal(const std::function<bool()>& wait)
{
    return RunModalWait(Front(), QString::fromStdString(strings_.Get(IDS_WAITING_FOR_LINK)), wait);
}

QWidget* QtDialogHost::Front() const
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return parent_;
}
