#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

struct DatabaseSettings;

namespace remote {

// 连接设置 (frmLJSZ), from the login window: the private database of this computer, or a shared
// server with its addresses and how its certificate is checked. 测试连接 tries the account
// typed in the login window; 保存 writes database.ini.
class ConnectionSettingsWindow : public QDialog {
    Q_OBJECT
public:
    ConnectionSettingsWindow(const QString& account, const QString& password, QWidget* parent = nullptr);

    void accept() override;

private:
    // The settings as the form shows them; empty text, or what is wrong with them.
    QString readForm(DatabaseSettings* settings) const;
    void showChoices();
    void chooseAuthorityFile();
    void confirmNoEncryption();
    void testConnection();

    QRadioButton* m_private;
    QRadioButton* m_remote;
    QGroupBox* m_server;
    QLineEdit* m_hosts;
    QRadioButton* m_verify;
    QRadioButton* m_pin;
    QRadioButton* m_plain;
    QButtonGroup* m_tlsChoice;
    QLineEdit* m_caFile;
    QPushButton* m_browse;
    QLineEdit* m_fingerprint;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QPushButton* m_test;
    QPlainTextEdit* m_result;
    QRadioButton* m_lastEncrypted; // the choice to return to when no encryption is declined
};

// Opens the window; true when the settings were saved.
bool editConnectionSettings(QWidget* parent, const QString& account, const QString& password);

} // namespace remote
