#pragma once

#include <QPoint>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// frmLogin: the first window. Prepares the program folder, fades in, offers the remembered
// user, checks the password, offers to register an unknown name, and opens the main window.
// On a shared server the name and password are the server's account (see SharedLogin::logIn).
class LoginWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoginWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fadeStep();
    void logIn();
    void offerRegistration(const QString& name);
    void editConnectionSettings();
    void openMainWindow();

    QComboBox* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_logIn = nullptr;
    QPushButton* m_exit = nullptr;
    QPushButton* m_connection = nullptr; // 连接设置
    QLabel* m_where = nullptr;           // which database the login opens
    QTimer* m_fadeTimer = nullptr;
    int m_fadeAlpha = 0;
    bool m_busy = false; // a login attempt is running
    QPoint m_dragOffset;
};
