/*
 * Edits where the ledger's database is and how a shared server is checked, starting from the saved
 * settings. The constructor fills the form, and showChoices greys out what the current choice does
 * not use. Testing and saving both go through readForm, which turns the form into a
 * DatabaseSettings or says what is wrong with it. A test writes nothing to the settings file;
 * saving stores them only after readForm and prepareForSaving have both found no problem.
 */
#include "remote/ui/ConnectionSettingsWindow.h"

#include "base/Prompts.h"
#include "db/DatabaseSettings.h"
#include "remote/ConnectionTest.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace remote {

namespace {

const QString kTitle = QStringLiteral("连接设置");

// Hands the widget back with its own type, so that it can be created, named and assigned in one
// expression.
template <typename Widget>
Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

ConnectionSettingsWindow::ConnectionSettingsWindow(const QString& account, const QString& password, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLJSZ"));
    setWindowTitle(kTitle);
    const DatabaseSettings s = DatabaseSettings::load();

    // These two have the window as parent and so exclude each other. The three encryption buttons
    // below are children of m_server and form a set of their own, so choosing one of them does not
    // disturb this pair.
    m_private = named(new QRadioButton(QStringLiteral("本机私有数据库"), this), "optBJ");
    m_remote = named(new QRadioButton(QStringLiteral("远程服务器"), this), "optYC");
    (s.isRemote() ? m_remote : m_private)->setChecked(true);

    m_server = named(new QGroupBox(QStringLiteral("远程服务器"), this), "fraYC");
    m_hosts = named(new QLineEdit(DatabaseSettings::hostsText(s.hosts), m_server), "txtFWQ");
    m_hosts->setPlaceholderText(QStringLiteral("db.example.com，或集群：db1:3306, db2:3306, db3:3306"));
    m_verify = named(new QRadioButton(QStringLiteral("验证服务器证书（推荐）"), m_server), "optYZ");
    m_caFile = named(new QLineEdit(s.caFile, m_server), "txtCA");
    m_caFile->setPlaceholderText(QStringLiteral("签发服务器证书的机构（CA）的证书文件；空着用系统的"));
    m_browse = named(new QPushButton(QStringLiteral("浏览…"), m_server), "cmdLL");
    m_pin = named(new QRadioButton(QStringLiteral("固定服务器证书的 SHA-256 指纹"), m_server), "optZW");
    m_fingerprint = named(new QLineEdit(s.pinSha256, m_server), "txtZW");
    m_fingerprint->setPlaceholderText(QStringLiteral("AB:CD:…（64 个十六进制数字）"));
    m_plain = named(new QRadioButton(QStringLiteral("不加密（不推荐）"), m_server), "optBJM");
    m_tlsChoice = new QButtonGroup(this);
    for (QRadioButton* b : {m_verify, m_pin, m_plain})
        m_tlsChoice->addButton(b);
    switch (s.tls) {
    case DatabaseSettings::Tls::Verify:
        m_verify->setChecked(true);
        break;
    case DatabaseSettings::Tls::Pin:
        m_pin->setChecked(true);
        break;
    case DatabaseSettings::Tls::Off:
        m_plain->setChecked(true);
        break;
    }
    // When the saved choice is no encryption there is no earlier encrypted one to go back to, so
    // certificate checking stands in for it. The pointer therefore never names m_plain.
    m_lastEncrypted = s.tls == DatabaseSettings::Tls::Pin ? m_pin : m_verify;
    m_account = named(new QLineEdit(account, m_server), "txtZH");
    m_password = named(new QLineEdit(password, m_server), "txtMM");
    m_password->setEchoMode(QLineEdit::Password);
    m_test = named(new QPushButton(QStringLiteral("测试连接"), m_server), "cmdCS");
    m_result = named(new QPlainTextEdit(m_server), "txtJG");
    m_result->setReadOnly(true);
    m_result->setMinimumHeight(110);

    auto* caRow = new QHBoxLayout;
    caRow->addWidget(m_caFile, 1);
    caRow->addWidget(m_browse);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(new QLabel(QStringLiteral("账户"), m_server));
    accountRow->addWidget(m_account, 1);
    accountRow->addWidget(new QLabel(QStringLiteral("密码"), m_server));
    accountRow->addWidget(m_password, 1);
    accountRow->addWidget(m_test);
    auto* serverLayout = new QFormLayout(m_server);
    serverLayout->addRow(QStringLiteral("服务器地址"), m_hosts);
    serverLayout->addRow(m_verify);
    serverLayout->addRow(QStringLiteral("CA 证书"), caRow);
    serverLayout->addRow(m_pin);
    serverLayout->addRow(QStringLiteral("指纹"), m_fingerprint);
    serverLayout->addRow(m_plain);
    serverLayout->addRow(accountRow);
    serverLayout->addRow(m_result);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    named(buttons->button(QDialogButtonBox::Save), "cmdOK")->setText(QStringLiteral("保存"));
    named(buttons->button(QDialogButtonBox::Cancel), "cmdCancel")->setText(QStringLiteral("取消"));
    // accept is virtual, so this connection ends in the override below, with its checks, and not
    // in the plain QDialog one.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_private);
    layout->addWidget(m_remote);
    layout->addWidget(m_server);
    layout->addWidget(buttons);
    resize(560, sizeHint().height());

    // One connection is enough for both buttons: choosing the private database unchecks m_remote,
    // which toggles it as well.
    connect(m_remote, &QRadioButton::toggled, this, &ConnectionSettingsWindow::showChoices);
    // buttonClicked comes from the user's clicks and not from setChecked, so putting the choice
    // back in confirmNoEncryption does not start this again. showChoices runs last, to follow the
    // choice that stands after the question.
    connect(m_tlsChoice, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        if (b == m_plain)
            confirmNoEncryption();
        else
            m_lastEncrypted = static_cast<QRadioButton*>(b);
        showChoices();
    });
    connect(m_browse, &QPushButton::clicked, this, &ConnectionSettingsWindow::chooseAuthorityFile);
    connect(m_test, &QPushButton::clicked, this, &ConnectionSettingsWindow::testConnection);
    // The buttons were checked before the signals were connected, so the first state has to be set
    // by hand.
    showChoices();
}

// Disabling the group box disables everything in it, whatever the three calls after it say. Those
// calls still record each field's own state, which shows again as soon as the box is enabled.
void ConnectionSettingsWindow::showChoices()
{
    m_server->setEnabled(m_remote->isChecked());
    m_caFile->setEnabled(m_verify->isChecked());
    m_browse->setEnabled(m_verify->isChecked());
    m_fingerprint->setEnabled(m_pin->isChecked());
}

// By the time this asks, m_plain is already checked. A yes leaves it so, and m_lastEncrypted keeps
// the earlier choice for the next time; a no checks that earlier button again, and the group
// unchecks m_plain.
void ConnectionSettingsWindow::confirmNoEncryption()
{
    if (prompts().question(this,
                           QStringLiteral("不加密时，账户的密码和账本的全部内容都以明文在网络上传送，同一网络中的人可以看到、"
                                          "也可以篡改。只应在完全可信的网络中这样做。\n\n确定不加密吗？"),
                           kTitle, Prompts::Icon::Warning))
        return;
    m_lastEncrypted->setChecked(true);
}

void ConnectionSettingsWindow::chooseAuthorityFile()
{
    const std::optional<QString> file = prompts().chooseFile(this, Prompts::FileChoice::Open, QStringLiteral("CA 证书"),
                                                             m_caFile->text(),
                                                             QStringLiteral("证书 (*.pem *.crt *.cer);;所有文件 (*)"));
    // A cancelled dialog gives no value and leaves the typed path as it was.
    if (file)
        m_caFile->setText(*file);
}

// Starts from the saved settings, so that whatever the form does not show is carried over when
// they are stored. On an error the result is only partly filled and must not be used; both callers
// stop there.
QString ConnectionSettingsWindow::readForm(DatabaseSettings* s) const
{
    *s = DatabaseSettings::load();
    s->location = m_remote->isChecked() ? DatabaseSettings::Location::Remote : DatabaseSettings::Location::Private;
    // For the private database the remote fields are not read: a half-typed address cannot block
    // saving, and the remote settings loaded above stay as they were.
    if (!s->isRemote())
        return {};
    const QString problem = DatabaseSettings::parseHosts(m_hosts->text(), &s->hosts);
    if (!problem.isEmpty())
        return problem;
    // Verify is what remains when neither of the others is checked, so the fallback is the choice
    // that checks the certificate.
    s->tls = m_pin->isChecked()     ? DatabaseSettings::Tls::Pin
             : m_plain->isChecked() ? DatabaseSettings::Tls::Off
                                    : DatabaseSettings::Tls::Verify;
    s->caFile = m_caFile->text().trimmed();
    s->pinSha256 = DatabaseSettings::normalizedFingerprint(m_fingerprint->text());
    // Insisted on only when the fingerprint is what the connection will be checked by; with the
    // other choices an empty one is accepted.
    if (s->tls == DatabaseSettings::Tls::Pin && s->pinSha256.isEmpty())
        return QStringLiteral("证书指纹应为 SHA-256 指纹：64 个十六进制数字，可用冒号分隔。");
    return {};
}

void ConnectionSettingsWindow::testConnection()
{
    DatabaseSettings s;
    const QString problem = readForm(&s);
    if (!problem.isEmpty()) {
        m_result->setPlainText(problem);
        return;
    }
    m_result->setPlainText(QStringLiteral("正在连接…"));
    m_test->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor and the button on every way out of the function, an exception included.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        m_test->setEnabled(true);
    });
    // The test below blocks the event loop, so the waiting text and the grey button must be
    // painted now. User input is held back, so that a click cannot start something else in
    // between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Uses the form's present contents, saved or not, and the account fields in this window, which
    // start with what the caller passed in.
    const TestReport report = remote::testConnection(s, m_account->text().trimmed(), m_password->text());
    m_result->setPlainText(report.text);
}

void ConnectionSettingsWindow::accept()
{
    DatabaseSettings s;
    QString problem = readForm(&s);
    if (problem.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Takes the settings by pointer, so what is saved below is the copy as this call leaves
        // it. The cursor goes back to normal before a message box can appear.
        problem = prepareForSaving(&s);
        QApplication::restoreOverrideCursor();
    }
    if (!problem.isEmpty()) {
        prompts().message(this, problem, kTitle, Prompts::Icon::Warning);
        // The window stays open with the user's input, because QDialog::accept has not been
        // called.
        return;
    }
    s.saveRemote();
    QDialog::accept();
}

bool editConnectionSettings(QWidget* parent, const QString& account, const QString& password)
{
    ConnectionSettingsWindow window(account, password, parent);
    return window.exec() == QDialog::Accepted;
}

} // namespace remote
