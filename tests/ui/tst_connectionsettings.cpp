/*
 * Clicks through the connection settings window and reads back what it stored with
 * DatabaseSettings::load(). For the length of a test the configuration path points into a
 * temporary directory, so a test starts with nothing stored and the user's own settings are not
 * used. Prompts are answered from a script, and the answer has to be queued before the click that
 * asks for it.
 */
#include "support/ScriptedPrompts.h"

#include "db/DatabaseSettings.h"
#include "remote/ui/ConnectionSettingsWindow.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

// 连接设置 (frmLJSZ): what it stores, and the warning before no encryption.
class TestConnectionSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_previous;
    std::unique_ptr<ScriptedPrompts> m_prompts;

    template <typename W>
    static W* child(QWidget* window, const char* name)
    {
        // QVERIFY returns without a value, which does not fit a function returning a pointer.
        // qFatal names the missing child and ends the run, so callers can use the result
        // unchecked.
        W* w = window->findChild<W*>(QLatin1String(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

private slots:
    void init()
    {
        m_previous = qgetenv("CORVALT_DB_CONFIG");
        // Set before filePath() is asked, so that the remove below is meant for the file in the
        // temporary directory. That directory lasts for the whole run, so a file stored by one
        // test would otherwise be found by the next.
        qputenv("CORVALT_DB_CONFIG", m_dir.filePath(u"database.ini"_qs).toLocal8Bit());
        QFile::remove(DatabaseSettings::filePath());
        m_prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        m_prompts.reset();
        qputenv("CORVALT_DB_CONFIG", m_previous);
    }

    void storesAServerThatIsVerified()
    {
        remote::ConnectionSettingsWindow window(u"lihua"_qs, u"pw"_qs);
        QCOMPARE(window.objectName(), u"frmLJSZ"_qs);
        QVERIFY(child<QRadioButton>(&window, "optBJ")->isChecked());
        QVERIFY(!child<QGroupBox>(&window, "fraYC")->isEnabled());
        QCOMPARE(child<QLineEdit>(&window, "txtZH")->text(), u"lihua"_qs);

        child<QRadioButton>(&window, "optYC")->click();
        QVERIFY(child<QGroupBox>(&window, "fraYC")->isEnabled());
        QVERIFY(child<QRadioButton>(&window, "optYZ")->isChecked()); // encryption by default
        QVERIFY(!child<QLineEdit>(&window, "txtZW")->isEnabled());

        // A bad address is refused with the reason, and nothing is stored.
        child<QLineEdit>(&window, "txtFWQ")->setText(u"db;x"_qs);
        child<QPushButton>(&window, "cmdOK")->click();
        QVERIFY(m_prompts->last().text.startsWith(u"服务器地址“db;x”不正确"));
        QVERIFY(!DatabaseSettings::load().isRemote());

        const QString ca = m_dir.filePath(u"ca.pem"_qs);
        QFile file(ca);
        // An empty file is enough here for the window to take the path as a CA file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // One host without a port and one with 3307: both must come back from hostsText() as they
        // were typed.
        child<QLineEdit>(&window, "txtFWQ")->setText(u"db1.example.lan, db2.example.lan:3307"_qs);
        child<QLineEdit>(&window, "txtCA")->setText(ca);
        child<QPushButton>(&window, "cmdOK")->click();
        // The window was never run with exec(); accepting it sets the result all the same.
        QCOMPARE(window.result(), int(QDialog::Accepted));
        const DatabaseSettings s = DatabaseSettings::load();
        QVERIFY(s.isRemote());
        QCOMPARE(DatabaseSettings::hostsText(s.hosts), u"db1.example.lan, db2.example.lan:3307"_qs);
        QCOMPARE(s.tls, DatabaseSettings::Tls::Verify);
        QCOMPARE(s.caFile, ca);
        // No password of any kind goes into the file.
        QFile stored(DatabaseSettings::filePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains("pw"));
    }

    void noEncryptionOnlyAfterTheWarning()
    {
        remote::ConnectionSettingsWindow window(u"lihua"_qs, u"pw"_qs);
        child<QRadioButton>(&window, "optYC")->click();
        child<QLineEdit>(&window, "txtFWQ")->setText(u"10.0.0.5"_qs);
        // Queued first, because the click asks the question and goes on with the answer.
        m_prompts->answerQuestions({false});
        child<QRadioButton>(&window, "optBJM")->click();
        QVERIFY(m_prompts->last().text.contains(u"明文"));
        QVERIFY(child<QRadioButton>(&window, "optYZ")->isChecked()); // declined: back to verifying

        m_prompts->answerQuestions({true});
        child<QRadioButton>(&window, "optBJM")->click();
        QVERIFY(child<QRadioButton>(&window, "optBJM")->isChecked());
        child<QPushButton>(&window, "cmdOK")->click();
        QCOMPARE(DatabaseSettings::load().tls, DatabaseSettings::Tls::Off);

        // 测试连接 says where it failed, in the window.
        child<QLineEdit>(&window, "txtFWQ")->setText(u"127.0.0.1:1"_qs);
        // Accepting hid the window but did not destroy it, so its controls still work. The check
        // needs a local machine with nothing listening on port 1, where the connection is refused.
        child<QPushButton>(&window, "cmdCS")->click();
        QVERIFY2(child<QPlainTextEdit>(&window, "txtJG")->toPlainText().contains(u"拒绝了端口 1 上的连接"),
                 qPrintable(child<QPlainTextEdit>(&window, "txtJG")->toPlainText()));
    }
};

QTEST_MAIN(TestConnectionSettings)
#include "tst_connectionsettings.moc"
