#pragma once
// Dialog 1031, the login: its caption, the name (edit 1251) beside its label, the password
// (edit 1250, a password field) beside label 1093, icon 1032, OK and Cancel with their
// pictures; the texts come from the string tables (LoginDialogTexts.h). OK closes the dialog only when CLogin::CheckAccount
// accepts what was typed; a refused login leaves it open without a message. Controls carry
// the object names "edit1251", "edit1250", "label1093", "icon1032", "button1", "button2".
// User-interface thread.

#include "server/app/login/CLogin.h"
#include "server/app/login/LoginDialogTexts.h"

#include <QDialog>

class QLineEdit;

inline constexpr int IDD_LOGIN = 1031;

class CLoginDialog : public QDialog {
    Q_OBJECT
public:
    CLoginDialog(CLogin& login, const TextLookup& text, QWidget* parent = nullptr);
    ~CLoginDialog() override;

    // OK: accepts only when the typed name and password match an account.
    void accept() override;

private:
    CLogin& login_;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
};

// LoginDialog for CLogin: CLoginDialog in the texts of `text`, modal over `parent`.
class QtLoginDialog final : public LoginDialog {
public:
    explicit QtLoginDialog(TextLookup text, QWidget* parent = nullptr) : text_(std::move(text)), parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    bool Run(CLogin& login) override;

private:
    TextLookup text_;
    QWidget* parent_;
};
