/*
 * Builds the modal login form and hands what was typed to CLogin. Run makes a fresh dialog for
 * each login and blocks in exec; OK leads to accept, which asks CheckAccount and either leaves the
 * form open or ends exec with Accepted. Cancel goes to reject, so Run returns false.
 */
#include "server/app/login/CLoginDialog.h"

#include "server/app/login/LoginPictures.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <string>

namespace {

QPushButton* Button(const QString& text, int picture, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(PictureIcon(picture), text, parent);
    b->setObjectName(name);
    b->setIconSize(QSize(20, 20));
    b->setMinimumWidth(96);
    return b;
}

} // namespace

CLoginDialog::CLoginDialog(CLogin& login, const TextLookup& text, QWidget* parent) : QDialog(parent), login_(login)
{
    // Holding text by reference is enough, as the lambda is used only inside this constructor.
    auto textOf = [&text](std::string_view key) { return QString::fromStdString(text(key)); };
    setObjectName("dialog1031");
    setWindowTitle(textOf(LOGIN_TEXT_CAPTION));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName("icon1032");
    icon->setPixmap(DrawPicture(IDI_LOGIN_DIALOG, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* nameLabel = new QLabel(textOf(LOGIN_TEXT_NAME), this);
    name_ = new QLineEdit(this);
    name_->setObjectName("edit1251");
    // As the label's buddy, the field gets the focus when a mnemonic in the label text is pressed.
    nameLabel->setBuddy(name_);
    auto* passwordLabel = new QLabel(textOf(LOGIN_TEXT_PASSWORD), this);
    passwordLabel->setObjectName("label1093");
    password_ = new QLineEdit(this);
    password_->setObjectName("edit1250");
    password_->setEchoMode(QLineEdit::Password);
    passwordLabel->setBuddy(password_);

    auto* fields = new QGridLayout;
    fields->addWidget(nameLabel, 0, 0);
    fields->addWidget(name_, 0, 1);
    fields->addWidget(passwordLabel, 1, 0);
    fields->addWidget(password_, 1, 1);
    fields->setColumnMinimumWidth(1, 180);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(8);
    top->addLayout(fields, 1);

    QPushButton* ok = Button(textOf(LOGIN_TEXT_OK), IDI_LOGIN_OK, "button1", this);
    QPushButton* cancel = Button(textOf(LOGIN_TEXT_CANCEL), IDI_LOGIN_CANCEL, "button2", this);
    // Enter in either field presses the default button and so takes the same path as a click on
    // OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CLoginDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CLoginDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addSpacing(6);
    all->addLayout(buttons);
    name_->setFocus();
}

CLoginDialog::~CLoginDialog()
{
    // The child controls still exist here, since Qt deletes them in a base class destructor after
    // this body. This covers Cancel, where accept does not get to clear the field.
    password_->clear();
}

void CLoginDialog::accept()
{
    // A named copy rather than a temporary, so that its bytes can be overwritten after the check,
    // whether the login was accepted or not.
    std::string password = password_->text().toStdString();
    const int ok = login_.CheckAccount(name_->text().toStdString(), password);
    ::explicit_bzero(password.data(), password.size());
    // Returning without QDialog::accept keeps exec running, with both fields as they were typed.
    if (ok != 1) return;
    password_->clear();
    QDialog::accept();
}

bool QtLoginDialog::Run(CLogin& login)
{
    CLoginDialog dlg(login, text_, parent_);
    return dlg.exec() == QDialog::Accepted;
}
