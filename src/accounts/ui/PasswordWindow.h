#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// frmMMXG. While RegistrationMode is set it registers CurrentUser as a new user (shown on
// its own; closing it before the registration completes ends the program). Otherwise it
// changes the logged-in user's password (modal over the main window):
//     PasswordWindow window(this);
//     if (window.load())
//         window.exec();
class PasswordWindow : public QDialog {
    Q_OBJECT
public:
    explicit PasswordWindow(QWidget* parent = nullptr);

    bool isNewUserMode() const { return m_newUserMode; }
    // Change mode: reads the stored password; false (after saying why) when that fails.
    bool load();

    void done(int result) override;

private:
    void confirm();
    void changePassword();
    // The two new-password boxes differ: says so and empties both.
    void askForTheNewPasswordAgain();
    void registerUser();

    bool m_newUserMode = false;
    QString m_storedPassword;
    QLineEdit* m_operator = nullptr;
    QLineEdit* m_oldPassword = nullptr;
    QLineEdit* m_newPassword = nullptr;
    QLineEdit* m_confirmation = nullptr;
    QPushButton* m_confirm = nullptr;
};
