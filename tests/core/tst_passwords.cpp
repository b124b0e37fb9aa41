/*
 * Pins how passwords are scrambled, hashed and checked, and where the last login's name and
 * password end up. The first tests are pure: text goes in, and a scrambled text, a hash or a
 * verdict comes out. The later ones share a settings file in a temporary folder and an in-memory
 * secret store, and look into both after RememberedLogin has saved or loaded. Both are emptied
 * before each test and data row.
 */
#include "accounts/PasswordHash.h"
#include "accounts/RememberedLogin.h"
#include "accounts/ScramblePassword.h"
#include "base/SecretStore.h"
#include "base/ChineseCodec.h"
#include "base/Profile.h"
#include "base/ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using PasswordHash::Check;

class TestPasswords : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // setSecretStore() is given this member's address, so the store has to live as long as the
    // tests run.
    MemorySecretStore m_store;

    // The file is opened without QIODevice::Text, so CRLF line ends survive and whole-file
    // comparisons cover them. A file that cannot be opened reads as a null text.
    QString settingsText() const
    {
        QFile f(ProgramFolder::settingsFilePath());
        return f.open(QIODevice::ReadOnly) ? ChineseCodec::fromGbk(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        ProgramFolder::setPath(m_dir.path());
        setSecretStore(&m_store);
    }

    void init()
    {
        QFile::remove(ProgramFolder::settingsFilePath());
        m_store.clear();
        // Writability outlasts a test, and some tests turn it off; without this line the next one
        // would start with no usable keyring.
        m_store.setWritable(true);
    }

    // From four characters on, the rows expect the last character, the second and third, the whole
    // text, then the second and third again: abcd gives d + bc + abcd + bc. Digits first become
    // letters, 0 to 9 being qwertyuiop, so 123456 turns into wertyu and gives u + er + wertyu +
    // er. Shorter texts stay as they are, digits included.
    void scramble_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addRow("four letters") << u"abcd"_qs << u"dbcabcdbc"_qs;
        QTest::addRow("three letters unchanged") << u"abc"_qs << u"abc"_qs;
        QTest::addRow("three with a digit unchanged") << u"a1b"_qs << u"a1b"_qs;
        QTest::addRow("one character") << u"x"_qs << u"x"_qs;
        QTest::addRow("empty") << QString() << QString();
        QTest::addRow("six letters give eleven") << u"abcdef"_qs << u"fbcabcdefbc"_qs;
        QTest::addRow("six digits give eleven letters") << u"123456"_qs << u"uerwertyuer"_qs;
        QTest::addRow("every digit") << u"0123456789"_qs << u"pweqwertyuiopwe"_qs;
        QTest::addRow("mixed") << u"pass1234"_qs << u"taspasswertas"_qs;
        QTest::addRow("blanks kept") << u" ab "_qs << u" ab ab ab"_qs;
        QTest::addRow("chinese") << u"密码测试"_qs << u"试码测密码测试码测"_qs;
    }

    void scramble()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(ScramblePassword(typed), stored);
        if (typed.size() >= 4)
            QCOMPARE(stored.size(), typed.size() + 5);
    }

    void hashIsSaltedAndChecks()
    {
        const QString a = PasswordHash::hash(u"秘密 pw1"_qs);
        const QString b = PasswordHash::hash(u"秘密 pw1"_qs);
        QVERIFY(a.startsWith(u"$argon2id$"_qs));
        QVERIFY(a != b);
        QVERIFY(PasswordHash::isHash(a));
        QCOMPARE(PasswordHash::check(a, u"秘密 pw1"_qs), Check::Right);
        QCOMPARE(PasswordHash::check(b, u"秘密 pw1"_qs), Check::Right);
        QCOMPARE(PasswordHash::check(a, u"秘密 pw1 "_qs), Check::Wrong);
        QCOMPARE(PasswordHash::check(a, u"秘密 PW1"_qs), Check::Wrong);
        QCOMPARE(PasswordHash::check(a, QString()), Check::Wrong);
        const QString empty = PasswordHash::hash(QString());
        QCOMPARE(PasswordHash::check(empty, QString()), Check::Right);
        QCOMPARE(PasswordHash::check(empty, u"x"_qs), Check::Wrong);
    }

    // A stored text that is no hash is matched against the scrambled form of the typed one, with
    // only the stored side trimmed. Typing abcd against a stored abcd therefore fails, because it
    // becomes dbcabcdbc. A match is RightButOutdated, which sets it apart from a match with a
    // current hash.
    void legacyForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Check>("result");
        QTest::addRow("scrambled") << u"dbcabcdbc"_qs << u"abcd"_qs << Check::RightButOutdated;
        QTest::addRow("stored side trimmed") << u"  dbcabcdbc "_qs << u"abcd"_qs << Check::RightButOutdated;
        QTest::addRow("typed side not trimmed") << u"dbcabcdbc"_qs << u"abcd "_qs << Check::Wrong;
        QTest::addRow("short password as typed") << u"abc"_qs << u"abc"_qs << Check::RightButOutdated;
        QTest::addRow("null or empty is the empty password") << QString() << QString() << Check::RightButOutdated;
        QTest::addRow("empty stored, something typed") << QString() << u"abcd"_qs << Check::Wrong;
        QTest::addRow("clear text is not accepted") << u"abcd"_qs << u"abcd"_qs << Check::Wrong;
        QTest::addRow("digits") << u"uerwertyuer"_qs << u"123456"_qs << Check::RightButOutdated;
    }

    void legacyForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(Check, result);
        QVERIFY(!PasswordHash::isHash(stored));
        QCOMPARE(PasswordHash::check(stored, typed), result);
    }

    void weakerHashIsOutdated()
    {
        QVERIFY(sodium_init() >= 0);
        char weak[crypto_pwhash_STRBYTES];
        // The lowest cost libsodium offers still gives a valid hash: the right password passes but
        // is marked outdated, while a wrong one is plain Wrong.
        QCOMPARE(crypto_pwhash_str(weak, "pw", 2, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
        QCOMPARE(PasswordHash::check(QString::fromLatin1(weak), u"pw"_qs), Check::RightButOutdated);
        QCOMPARE(PasswordHash::check(QString::fromLatin1(weak), u"px"_qs), Check::Wrong);
    }

    void firstRunNamesAdmin()
    {
        // load() has to come first: the profile is expected to name admin after it, although the
        // values it returns are empty.
        const RememberedLogin::Values values = RememberedLogin::load();
        QCOMPARE(values.userName, QString());
        QCOMPARE(values.password, QString());
        QCOMPARE(ReadProfileValue(LoginProfile::section(), LoginProfile::userKey()), u"admin"_qs);
        QVERIFY(!settingsText().contains(LoginProfile::passwordKey()));
    }

    void loginIsRememberedOutsideTheFile()
    {
        RememberedLogin::rememberLogin(u"张三"_qs, u"pw 1"_qs);
        QCOMPARE(settingsText(), u"[登录参数]\r\n用户名=张三\r\n"_qs);
        QCOMPARE(m_store.read(), std::optional<QString>(u"pw 1"_qs));
        const RememberedLogin::Values values = RememberedLogin::load();
        QCOMPARE(values.userName, u"张三"_qs);
        QCOMPARE(values.password, u"pw 1"_qs);

        // A registration names the new user and keeps the password of the last login.
        RememberedLogin::rememberUserName(u"李四"_qs);
        QCOMPARE(RememberedLogin::load().userName, u"李四"_qs);
        QCOMPARE(RememberedLogin::load().password, u"pw 1"_qs);
    }

    void withoutKeyringNothingIsRemembered()
    {
        // The old password goes in while the store still accepts writes. If it survived the login
        // that could not be stored, bob's name would be offered with an earlier password.
        m_store.write(u"old"_qs);
        m_store.setWritable(false);
        RememberedLogin::rememberLogin(u"bob"_qs, u"new"_qs);
        QCOMPARE(m_store.read(), std::nullopt);
        QCOMPARE(RememberedLogin::load().password, QString());
        QCOMPARE(settingsText(), u"[登录参数]\r\n用户名=bob\r\n"_qs);
    }

    void plainPasswordMovesOutOfTheFile_data()
    {
        QTest::addColumn<bool>("keyring");
        QTest::addColumn<QString>("offered");
        QTest::addRow("into the keyring") << true << u"旧密码 1"_qs;
        QTest::addRow("dropped without a keyring") << false << QString();
    }

    void plainPasswordMovesOutOfTheFile()
    {
        QFETCH(bool, keyring);
        QFETCH(QString, offered);
        QVERIFY(WriteProfileValue(LoginProfile::section(), LoginProfile::userKey(), u"bob"_qs));
        QVERIFY(WriteProfileValue(LoginProfile::section(), LoginProfile::passwordKey(), u"旧密码 1"_qs));
        m_store.setWritable(keyring);
        // load() itself does the move, and the password line is gone from the file in both rows.
        // Without a keyring the password is not offered even this once.
        const RememberedLogin::Values values = RememberedLogin::load();
        QCOMPARE(values.userName, u"bob"_qs);
        QCOMPARE(values.password, offered);
        QCOMPARE(settingsText(), u"[登录参数]\r\n用户名=bob\r\n"_qs);
    }
};

QTEST_GUILESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
