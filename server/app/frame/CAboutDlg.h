#pragma once
// CAboutDlg: the About box (dialog 1000): the program icon, the version line, the years and
// the clients served (control 1359), a legal notice and OK. User-interface thread.

#include "server/app/strings/StringTable.h"

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const AppStrings& strings, QWidget* parent = nullptr);
};
