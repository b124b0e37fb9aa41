#pragma once

#include <QDialog>

// frmAbout: the program's name and version.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    // "版本 " with the major, minor and revision numbers of the program's version.
    static QString versionText();
};
