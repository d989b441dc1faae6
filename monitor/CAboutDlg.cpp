/*
 * Builds the About box. The constructor makes the labels and the OK button, then a grid puts them
 * in place. CKestrinDlg::OnAbout creates a new box for each showing, so the year handed to
 * MakerNotice is read afresh from the PC's date.
 */
#include "monitor/CAboutDlg.h"

#include "monitor/KestrinIcons.h"
#include "monitor/KestrinTexts.h"

#include <QApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("CAboutDlg");
    setWindowTitle(QString::fromLatin1(TXT_ABOUT_CAPTION));
    setWindowIcon(KestrinIcon(IDR_MAINFRAME));

    QFont bold = QApplication::font("QMenu");
    bold.setWeight(QFont::Bold);

    auto* icon = new QLabel(this);
    icon->setObjectName("iconAbout");
    icon->setPixmap(KestrinIcon(IDR_MAINFRAME).pixmap(32, 32));
    auto* version = new QLabel(QString::fromLatin1(TXT_VERSION), this);
    version->setObjectName("textVersion");   // 1029
    version->setFont(bold);
    auto* notice = new QLabel(MakerNotice(QDate::currentDate().year()), this);
    notice->setObjectName("textNotice");   // 1031
    const QString url = QString::fromLatin1(TXT_MAKER_URL);
    auto* link = new QLabel(QString("<a href=\"%1\">%1</a>").arg(url), this);
    link->setObjectName("linkMaker");   // 1030
    link->setFont(bold);
    link->setTextFormat(Qt::RichText);
    // The label itself opens the address in the desktop's browser; no slot handles the click.
    link->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName("buttonOk");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(notice, 1, 1);
    grid->addWidget(link, 2, 1);
    grid->addWidget(buttons, 0, 2, 1, 1, Qt::AlignTop);
}

QString CAboutDlg::MakerNotice(int year)
{
    // The text serves as a printf format, so it must take exactly one int, and a literal percent
    // sign in it must be doubled.
    return QString::asprintf(TXT_MAKER_NOTICE, year);
}
