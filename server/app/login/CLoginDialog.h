#pragma once
// Dialog 1031, the login: caption "LOGIN", the name (edit 1251) beside "登錄名稱", the
// password (edit 1250, a password field) beside label 1093 "通行密碼", icon 1032, OK "登錄"
// and Cancel "取消" with their pictures. OK closes the dialog only when CLogin::CheckAccount
// accepts what was typed; a refused login leaves it open without a message. Controls carry
// the object names "edit1251", "edit1250", "label1093", "icon1032", "button1", "button2".
// User-interface thread.

#include "server/app/login/CLogin.h"

#include <QDialog>

class QLineEdit;

inline constexpr int IDD_LOGIN = 1031;

class CLoginDialog : public QDialog {
    Q_OBJECT
public:
    CLoginDialog(CLogin& login, QWidget* parent = nullptr);
    ~CLoginDialog() override;

    // OK: accepts only when the typed name and password match an account.
    void accept() override;

private:
    CLogin& login_;
    QLineEdit* name_ = nullptr;
    QLineEdit* password_ = nullptr;
};

// LoginDialog for CLogin: CLoginDialog, modal over `parent`.
class QtLoginDialog final : public LoginDialog {
public:
    explicit QtLoginDialog(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    bool Run(CLogin& login) override;

private:
    QWidget* parent_;
};
