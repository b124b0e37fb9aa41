/*
 * Runs one dialog in two modes, registering a new user or changing an existing password, chosen
 * from RegistrationMode at construction. confirm() sends the button to registerUser() or
 * changePassword(), and both use askForTheNewPasswordAgain() when the two new entries differ. In
 * change mode load() has to succeed first, because it fetches the stored password that
 * changePassword() passes on. In new-user mode RegistrationMode doubles as the sign that
 * registration is unfinished: done() ends the program while it is still set, and registerUser()
 * clears it before accepting.
 */
#include "accounts/ui/PasswordWindow.h"

#include "accounts/PasswordChange.h"
#include "accounts/Registration.h"
#include "accounts/ui/LoginWindow.h"
#include "base/LoginState.h"
#include "base/Prompts.h"
#include "windowkit/Artwork.h"
#include "windowkit/ErrorMessage.h"
#include "windowkit/ProgramEnd.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QLineEdit* passwordBox(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

// The mode is copied here once, so clearing RegistrationMode later does not switch an open window
// to the other mode.
PasswordWindow::PasswordWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_newUserMode(loginState().RegistrationMode)
{
    setObjectName(QStringLiteral("frmMMXG"));
    setWindowIcon(Artwork::programIcon());
    setFixedSize(355, 266);

    m_operator = new QLineEdit(this);
    m_operator->setObjectName(QStringLiteral("txtCZY"));
    // Display only: the name comes from the login state and cannot be edited here, though
    // registerUser() reads it back from this box.
    m_operator->setEnabled(false);
    m_operator->setText(loginState().CurrentUser);
    m_oldPassword = passwordBox(QStringLiteral("txtJMM"), this);
    m_newPassword = passwordBox(QStringLiteral("txtXMM"), this);
    m_confirmation = passwordBox(QStringLiteral("txtQDMM"), this);

    auto* frame = new QGroupBox(QStringLiteral("密码修改"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* rows = new QFormLayout(frame);
    rows->setVerticalSpacing(12);
    rows->addRow(QStringLiteral("操  作  员"), m_operator);
    rows->addRow(QStringLiteral("旧  密  码"), m_oldPassword);
    rows->addRow(QStringLiteral("新  密  码"), m_newPassword);
    rows->addRow(QStringLiteral("确定密码"), m_confirmation);

    m_confirm = new QPushButton(this);
    m_confirm->setObjectName(QStringLiteral("cmdQDXG"));
    // Otherwise QDialog would press this button when Enter is typed in one of the password boxes.
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, &PasswordWindow::confirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    if (m_newUserMode) {
        setWindowTitle(QStringLiteral("创建新用户"));
        // A new user has no old password to enter.
        m_oldPassword->setEnabled(false);
        m_confirm->setText(QStringLiteral("确定新增"));
    } else {
        setWindowTitle(QStringLiteral("密码修改"));
        m_confirm->setText(QStringLiteral("确定修改"));
    }

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool PasswordWindow::load()
{
    // Nothing is stored yet for a new user, so there is nothing to read.
    if (m_newUserMode)
        return true;
    try {
        m_storedPassword = PasswordChange::readStoredPassword(loginState().CurrentUser);
    } catch (const std::exception& e) {
        showErrorMessage(this, e);
        return false;
    }
    return true;
}

// Accepting, rejecting and closing the dialog by its title bar all arrive here. Both flags are
// needed: m_newUserMode alone is still true after a successful registration, when the program must
// go on to the new login window.
void PasswordWindow::done(int result)
{
    QDialog::done(result);
    if (m_newUserMode && loginState().RegistrationMode)
        ProgramEnd::endProgram();
}

void PasswordWindow::confirm()
{
    if (m_newUserMode)
        registerUser();
    else
        changePassword();
}

void PasswordWindow::changePassword()
{
    PasswordChange::Outcome outcome;
    try {
        outcome = PasswordChange::change(loginState().OperatorName, m_storedPassword, m_oldPassword->text(),
                                         m_newPassword->text(), m_confirmation->text());
    } catch (const std::exception& e) {
        showErrorMessage(this, e);
        return;
    }
    // A wrong old password empties just that box and keeps the new entries; differing entries
    // empty the two new boxes and keep the old one. The dialog closes only after a successful
    // change.
    switch (outcome) {
    case PasswordChange::Outcome::WrongOldPassword:
        prompts().message(this, QStringLiteral("您输入的旧密码不对！"), QStringLiteral("提示"), Prompts::Icon::Warning);
        m_oldPassword->clear();
        m_oldPassword->setFocus();
        break;
    case PasswordChange::Outcome::EntriesDiffer:
        askForTheNewPasswordAgain();
        break;
    case PasswordChange::Outcome::Changed:
        prompts().message(this, QStringLiteral("密码修改成功！"), QStringLiteral("提示"), Prompts::Icon::Information);
        accept();
        break;
    }
}

void PasswordWindow::askForTheNewPasswordAgain()
{
    prompts().message(this, QStringLiteral("两次输入的密码不一致！"), QStringLiteral("提示"), Prompts::Icon::Warning);
    m_newPassword->clear();
    m_confirmation->clear();
    m_newPassword->setFocus();
}

void PasswordWindow::registerUser()
{
    // A password the user typed only once may hold a typo they could never log in with.
    if (m_confirmation->text() != m_newPassword->text()) {
        askForTheNewPasswordAgain();
        return;
    }
    const QString name = m_operator->text();
    // Set before the name is checked, and not taken back when the check or the registration fails.
    loginState().CurrentUser = name;
    try {
        const QString problem = Registration::problem(name);
        if (!problem.isEmpty()) {
            prompts().message(this, problem, QStringLiteral("提示"), Prompts::Icon::Warning);
            // RegistrationMode is still set on this return and after an exception, so the user can
            // try again, but closing the dialog ends the program.
            return;
        }
        Registration::registerUser(name, m_newPassword->text());
    } catch (const std::exception& e) {
        showErrorMessage(this, e);
        return;
    }
    prompts().message(this, QStringLiteral("新用户注册成功，请重新登录使用！"), programTitle(), Prompts::Icon::None);
    // Has to happen before accept(), whose call to done() would otherwise end the program.
    loginState().RegistrationMode = false;
    // Has no parent and deletes itself on closing, so it outlives this dialog. It is shown before
    // accept() so that a window stays on screen.
    auto* login = new LoginWindow;
    login->show();
    accept();
}
