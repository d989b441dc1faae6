#pragma once
// CAboutDlg: "About Kestrin" with the icon, the version text and the maker's notice and web
// address in bold. Window thread.

#include <QDialog>

class QLabel;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    // The maker's notice, ending with the given year (the current year at run time).
    static QString MakerNotice(int year);
};
