/*
 * Lays out a two-column grid once, in the constructor, taking every text from the string table by
 * key, so strings is read only while the dialog is being built.
 */
#include "server/app/frame/CAboutDlg.h"

#include "server/app/CommandIds.h"
#include "server/app/frame/AppIcons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(const AppStrings& strings, QWidget* parent) : QDialog(parent)
{
    setObjectName("CAboutDlg");
    setWindowTitle(QString::fromStdString(strings.Get("dialog.1000.caption")));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon(IDR_MAINFRAME).pixmap(48, 48));
    icon->setObjectName("icon128");
    // The icon spans the three text rows in column 0; row 3 stays free for the buttons.
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    // Captures by reference, which holds because it runs only inside this constructor; the dialog,
    // as parent, deletes the labels.
    auto text = [&](const char* key, const char* name) {
        auto* l = new QLabel(QString::fromStdString(strings.Get(key)), this);
        l->setObjectName(name);
        l->setWordWrap(true);
        return l;
    };
    grid->addWidget(text("dialog.1000.version", "version"), 0, 1);
    grid->addWidget(text("dialog.1000.1359", "control1359"), 1, 1);
    grid->addWidget(text("dialog.1000.legal", "legal"), 2, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QString::fromStdString(strings.Get("dialog.1000.1")), QDialogButtonBox::AcceptRole);
    ok->setObjectName("IDOK");
    ok->setIcon(AppIcon(IDR_MAINFRAME));
    ok->setDefault(true);
    // The AcceptRole button makes the box emit accepted; without this connection a click would not
    // close the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);
}
