/*
 * Draws a frameless login window, fades it in, and turns a typed name and password into an open
 * main window or a registration window. Enter in the password box and the login button both lead
 * to logIn(), which asks SharedLogin or Login depending on the database settings. Success goes on
 * to openMainWindow(), and an unknown name in the local case to offerRegistration(), which hands
 * over to PasswordWindow through RegistrationMode in the shared login state. m_busy and the
 * disabled controls cover a whole attempt. The window deletes itself on closing, so both routes
 * start the next window before they call close().
 */
#include "accounts/ui/LoginWindow.h"

#include "accounts/Login.h"
#include "accounts/Registration.h"
#include "accounts/RememberedLogin.h"
#include "accounts/ui/LoadingSplash.h"
#include "accounts/ui/PasswordWindow.h"
#include "base/LoginState.h"
#include "base/ProgramFolder.h"
#include "base/Prompts.h"
#include "db/DatabaseSettings.h"
#include "accounts/SharedLogin.h"
#include "windowkit/Artwork.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/ErrorMessage.h"
#include "windowkit/ProgramEnd.h"

#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The size is fixed to these values, and paintEvent() requests the background picture in the same
// size.
constexpr int kWidth = 500;
constexpr int kHeight = 393;

// The transparent background lets the picture painted by the window show through behind the text.
QLabel* greyLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("color: rgb(96, 96, 96); background: transparent;"));
    return label;
}

} // namespace

LoginWindow::LoginWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("用户登陆"));
    setWindowIcon(Artwork::programIcon());
    setFixedSize(kWidth, kHeight);

    // The border covers the whole window. It is created first, so the controls made later stack
    // above it, and it lets mouse events through to the window's drag handlers.
    auto* shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setFrameShape(QFrame::Box);
    shape->setStyleSheet(QStringLiteral("QFrame#Shape1 { border: 1px solid rgb(24, 62, 122); }"));
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);
    shape->setGeometry(rect());

    m_user = new QComboBox(this);
    m_user->setObjectName(QStringLiteral("Combo1"));
    m_user->setEditable(true);
    m_user->setInsertPolicy(QComboBox::NoInsert);
    // Stays in the box only when no user is remembered; otherwise the selection of item 0 below
    // replaces it.
    m_user->setEditText(QStringLiteral("admin"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPass"));
    m_password->setEchoMode(QLineEdit::Password);
    m_logIn = new QPushButton(QStringLiteral("登陆(&O)"), this);
    m_logIn->setObjectName(QStringLiteral("cmdDL"));
    m_exit = new QPushButton(QStringLiteral("退出(&X)"), this);
    m_exit->setObjectName(QStringLiteral("cmdTC"));

    m_connection = new QPushButton(QStringLiteral("连接设置"), this);
    m_connection->setObjectName(QStringLiteral("cmdLJSZ"));
    m_connection->setFlat(true);
    m_where = greyLabel(SharedLogin::whereText(), QStringLiteral("lblLJ"), this);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(greyLabel(QStringLiteral("用户名"), QStringLiteral("Label1"), this));
    row->addWidget(m_user, 3);
    row->addSpacing(6);
    row->addWidget(greyLabel(QStringLiteral("密 码"), QStringLiteral("Label2"), this));
    row->addWidget(m_password, 3);
    row->addSpacing(6);
    row->addWidget(m_logIn, 2);
    row->addWidget(m_exit, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 22);
    // The stretch takes all spare height, which pushes both rows to the bottom edge and leaves the
    // picture above them uncovered.
    layout->addStretch();
    layout->addLayout(row);
    auto* whereRow = new QHBoxLayout;
    whereRow->addStretch();
    whereRow->addWidget(m_where);
    whereRow->addWidget(m_connection);
    layout->addSpacing(4);
    layout->addLayout(whereRow);

    m_fadeTimer = new QTimer(this);
    m_fadeTimer->setObjectName(QStringLiteral("Timer1"));
    connect(m_fadeTimer, &QTimer::timeout, this, &LoginWindow::fadeStep);
    // Typing a user name (not the list selection at load) forgets the password shown.
    connect(m_user->lineEdit(), &QLineEdit::textEdited, m_password, &QLineEdit::clear);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginWindow::logIn);
    connect(m_logIn, &QPushButton::clicked, this, &LoginWindow::logIn);
    connect(m_exit, &QPushButton::clicked, this, [] { ProgramEnd::endProgram(); });
    connect(m_connection, &QPushButton::clicked, this, &LoginWindow::editConnectionSettings);

    ProgramFolder::prepare();
    // Fully transparent before the first show, so the window does not flash up before fadeStep()
    // begins to raise the opacity.
    setWindowOpacity(0.0);
    m_fadeTimer->start(20);

    const RememberedLogin::Values remembered = RememberedLogin::load();
    if (!remembered.userName.isEmpty()) {
        m_user->addItem(remembered.userName);
        m_password->setText(remembered.password);
        m_password->setCursorPosition(int(remembered.password.size()));
    }
    if (m_user->count() > 0)
        m_user->setCurrentIndex(0);

    // Centre minus half the window gives the top left corner: an available area of 1920 x 1040 at
    // the origin has its centre at (959, 519), the window's own centre is (249, 196), so it moves
    // to (710, 323).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void LoginWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Artwork::loginBackground(size()));
}

// Without a title bar the window is moved by dragging its picture.
void LoginWindow::mousePressEvent(QMouseEvent* event)
{
    // Keeps the distance from the window's corner to the pointer. With the window at (710, 323), a
    // press at (800, 400) stores (90, 77); dragging to (850, 420) then moves the window to (760,
    // 343).
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void LoginWindow::mouseMoveEvent(QMouseEvent* event)
{
    // A move event names no single button, so the held ones are tested with buttons().
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void LoginWindow::fadeStep()
{
    // Each tick adds 5 of 255, so tick 51 reaches full opacity after about a second at 20 ms a
    // tick. Tick 52 would give 260 and stops the timer instead.
    m_fadeAlpha += 5;
    if (m_fadeAlpha > 255) {
        m_fadeTimer->stop();
        return;
    }
    setWindowOpacity(m_fadeAlpha / 255.0);
}

void LoginWindow::logIn()
{
    // Remembering the password in the keyring and painting the splash run nested event loops.
    // A second login from within them would open a second main window and close this
    // window under the first one, so the controls stay off until this attempt has ended.
    if (m_busy)
        return;
    m_busy = true;
    // Taken before the controls are disabled, because disabling the focused one moves the focus
    // away. The QPointer turns null if that widget is destroyed during a nested event loop.
    const QPointer<QWidget> focus = focusWidget();
    // The exit button is left out, so the program can still be ended while an attempt runs.
    const QList<QWidget*> controls{m_user, m_password, m_logIn, m_connection};
    for (QWidget* control : controls)
        control->setEnabled(false);
    // Runs on every return below, including those after an error message. After a successful login
    // the window is hidden and gets no focus back. The members are still valid then, since close()
    // leaves the deletion to the event loop.
    const auto enableAgain = qScopeGuard([this, focus, controls] {
        for (QWidget* control : controls)
            control->setEnabled(true);
        if (focus && isVisible())
            focus->setFocus();
        m_busy = false;
    });

    const QString name = m_user->currentText();
    if (name.isEmpty()) {
        prompts().message(this, QStringLiteral("请选择登陆用户！"), QStringLiteral("错误提示"), Prompts::Icon::Warning);
        return;
    }
    // With a remote database the attempt ends inside this block, so Login and offerRegistration()
    // serve the local case alone.
    if (DatabaseSettings::load().isRemote()) {
        // The server checks the account itself; an unknown name is not offered registration.
        try {
            SharedLogin::logIn(name, m_password->text());
        } catch (const std::exception& e) {
            showErrorMessage(this, e);
            return;
        }
        openMainWindow();
        return;
    }
    Login::Outcome outcome;
    try {
        outcome = Login::logIn(name, m_password->text());
    } catch (const std::exception& e) {
        showErrorMessage(this, e);
        return;
    }
    switch (outcome) {
    case Login::Outcome::EmptyName:
        break;
    case Login::Outcome::NotRegistered:
        offerRegistration(name);
        break;
    case Login::Outcome::WrongPassword:
        prompts().message(this, QStringLiteral("密码错误！"), QStringLiteral("错误提示"), Prompts::Icon::Warning);
        break;
    case Login::Outcome::LoggedIn:
        openMainWindow();
        break;
    }
}

void LoginWindow::offerRegistration(const QString& name)
{
    // A name that cannot be registered is refused before registration is offered, here, where
    // it can still be corrected.
    QString problem;
    try {
        problem = Registration::problem(name);
    } catch (const std::exception& e) {
        showErrorMessage(this, e);
        return;
    }
    if (!problem.isEmpty()) {
        prompts().message(this, problem, QStringLiteral("提示"), Prompts::Icon::Warning);
        return;
    }
    if (!prompts().question(this, QStringLiteral("该用户名尚未注册，是否注册使用该软件？"), QStringLiteral("注册"),
                            Prompts::Icon::None))
        return;
    // Must be set before the window is constructed: the PasswordWindow constructor reads it once
    // to choose between registering and changing a password.
    loginState().RegistrationMode = true;
    auto* registration = new PasswordWindow;
    registration->setAttribute(Qt::WA_DeleteOnClose);
    // Shown before this window closes, so the program is not left without a visible window in
    // between.
    registration->show();
    close();
}

void LoginWindow::editConnectionSettings()
{
    // The opener may be unset, in which case the button does nothing. The label is refreshed only
    // when the dialog reports true.
    const auto& edit = dialogOpeners().connectionSettings;
    if (edit && edit(this, m_user->currentText(), m_password->text()))
        m_where->setText(SharedLogin::whereText());
}

void LoginWindow::openMainWindow()
{
    // Hidden first, so the login window does not stand beside the main window while that opens;
    // close() then triggers the deletion.
    hide();
    if (const auto& open = dialogOpeners().mainWindow)
        open();
    close();
}
