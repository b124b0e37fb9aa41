/*
 * Tests the settings file, the preparation of the program folder, the single-instance lock and the
 * GB2312/GBK helpers against real files in temporary folders. The profile tests write through
 * WriteProfileValue(), read back through ReadProfileValue() and, where the bytes matter, compare
 * the file on disk. They share one temporary folder, and init() points the process-wide program
 * folder back at it before each test, because some tests move it. The lock test builds its own
 * folder tree and steers the lock's place through environment variables.
 */
#include "base/ChineseCodec.h"
#include "base/Profile.h"
#include "base/ProgramFolder.h"
#include "base/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty but non-null one sets it to nothing. The
    // old state is taken in the initialiser list, before the body overwrites it.
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        // m_had tells an unset variable from an empty one; putting back an empty text for the
        // first would leave it defined.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Somebody else's user id, for files another user made.
constexpr uid_t OtherUser = 65534;

} // namespace

// Qt Test runs the private slots as tests, so a helper such as settingsBytes() has to stay outside
// that section.
class TestSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QByteArray settingsBytes() const
    {
        QFile f(ProgramFolder::settingsFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // The folder lasts for the whole run, so keys left by the previous test would otherwise be
        // found by the next. remove() just returns false when there is no file yet.
        QFile::remove(m_dir.filePath(u"bg/MyIni.ini"_qs));
        ProgramFolder::setPath(m_dir.path());
    }

    void missingFileSectionOrKeyReadsEmpty()
    {
        // Three misses in turn: no file, then a file without the section, then a section without
        // the key.
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), QString());
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"admin"_qs));
        QCOMPARE(ReadProfileValue(u"其他"_qs, u"用户名"_qs), QString());
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"密码"_qs), QString());
    }

    void writtenInGbkAndReadBack()
    {
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"张三"_qs));
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"其它"_qs, u"x"_qs));
        // Writing the key again must replace it where it stands: the bytes below have 用户名 before
        // 其它, once, with CRLF line ends.
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"李四"_qs));
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), u"李四"_qs);
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"其它"_qs), u"x"_qs);
        QCOMPARE(settingsBytes(), *ChineseCodec::toGbk(u"[登录参数]\r\n用户名=李四\r\n其它=x\r\n"_qs));
    }

    void readsAFileWrittenElsewhere()
    {
        QDir().mkpath(m_dir.filePath(u"bg"_qs));
        QFile f(ProgramFolder::settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Bare LF ends, a comment, another section first and spaces around key and value are what
        // other editors may leave; the value has to come back trimmed.
        f.write(*ChineseCodec::toGbk(u"; comment\n[Other]\nx=1\n[登录参数]\n  用户名 = 王五 \n"_qs));
        f.close();
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), u"王五"_qs);
        // Stored as [Other] and x but asked for as other and X: names match whatever their case.
        QCOMPARE(ReadProfileValue(u"other"_qs, u"X"_qs), u"1"_qs);
    }

    void longValueIsCutToTheReadBuffer()
    {
        // The write of 1500 characters succeeds, yet 1024 come back. ASCII takes one GBK byte a
        // letter, so bytes and characters count the same here.
        const QString value(1500, u'a');
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, value));
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), value.left(1024));
    }

    void textWithoutGbkFormIsRefusedAndKeepsTheOldValue()
    {
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"admin"_qs));
        QVERIFY(!WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"😀"_qs));
        // A line break would split the value over two lines of the file.
        QVERIFY(!WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"a\nb"_qs));
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), u"admin"_qs);
    }

    void removeKey()
    {
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"admin"_qs));
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"密码"_qs, u"secret"_qs));
        QVERIFY(RemoveProfileValue(u"登录参数"_qs, u"密码"_qs));
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"密码"_qs), QString());
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), u"admin"_qs);
    }

    void settingsPathHasNoDoubledSeparator()
    {
        // The root already ends in a slash; adding another would give //bg/MyIni.ini. Nothing is
        // written here, the path is just composed.
        ProgramFolder::setPath(u"/"_qs);
        QCOMPARE(ProgramFolder::settingsFilePath(), u"/bg/MyIni.ini"_qs);
        ProgramFolder::setPath(u"/opt/corvalt"_qs);
        QCOMPARE(ProgramFolder::settingsFilePath(), u"/opt/corvalt/bg/MyIni.ini"_qs);
    }

    void folderPreparationWritesOnlyWhatIsMissing()
    {
        QTemporaryDir empty;
        ProgramFolder::setPath(empty.path());
        QVERIFY(ProgramFolder::prepare());
        QVERIFY(QFileInfo(empty.filePath(u"xlt"_qs)).isDir());
        QVERIFY(QDir(empty.filePath(u"xlt"_qs)).isEmpty());
        QFile original(u":/files/bg2.jpg"_qs);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray picture = original.readAll();
        // Without this, two empty arrays would compare equal further down.
        QVERIFY(!picture.isEmpty());

        // A deleted picture comes back identical; a changed one is left alone.
        QVERIFY(QFile::remove(empty.filePath(u"bg/bg2.jpg"_qs)));
        QFile changed(empty.filePath(u"bg/bg1.jpg"_qs));
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write("mine");
        // Closing flushes the four bytes to disk before prepare() looks at the file.
        changed.close();
        QVERIFY(ProgramFolder::prepare());
        QFile again(empty.filePath(u"bg/bg2.jpg"_qs));
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), picture);
        QFile kept(empty.filePath(u"bg/bg1.jpg"_qs));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("mine"));
    }

    void secondInstanceIsRecognised()
    {
        const QString lock = m_dir.filePath(u"corvalt.lock"_qs);
        SingleInstance first(lock);
        QVERIFY(first.acquired());
        SingleInstance second(lock);
        QVERIFY(!second.acquired());
    }

    void lockIsInAFolderOfOurOwn_data()
    {
        QTest::addColumn<QString>("runtime");     // none, own, open (0777) or other's
        QTest::addColumn<bool>("foreignLock");    // another user's file where the lock goes
        QTest::addColumn<QString>("lockFolder"); // runtime or data
        QTest::addRow("no runtime folder") << u"none"_qs << false << u"data"_qs;
        QTest::addRow("runtime folder of our own") << u"own"_qs << false << u"runtime"_qs;
        QTest::addRow("runtime folder others may enter") << u"open"_qs << false << u"data"_qs;
        QTest::addRow("runtime folder of another user") << u"other's"_qs << false << u"data"_qs;
        QTest::addRow("another user's file at the lock's name") << u"own"_qs << true << u"runtime"_qs;
    }
    // Without a runtime folder of its own (su, ssh, cron) the lock once fell back to a fixed
    // name in /tmp, where another user's file kept the program from starting.
    void lockIsInAFolderOfOurOwn()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, foreignLock);
        QFETCH(QString, lockFolder);
        // QSKIP leaves out the current row alone, so the rows that need no chown() still run.
        if ((runtime == u"other's" || foreignLock) && ::geteuid() != 0)
            QSKIP("making another user's files needs root");

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString tmp = base.filePath(u"tmp"_qs);
        const QString data = base.filePath(u"data"_qs);
        const QString runtimeFolder = base.filePath(u"runtime"_qs);
        QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(data + u"/corvalt"_qs) && QDir().mkpath(runtimeFolder));
        // Wider than the 0700 checked at the end, so where the data folder is used the program has
        // to tighten it itself.
        QVERIFY(::chmod(QFile::encodeName(data + u"/corvalt"_qs).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(runtimeFolder).constData(), runtime == u"open" ? 0777 : 0700) == 0);
        if (runtime == u"other's")
            QVERIFY(::chown(QFile::encodeName(runtimeFolder).constData(), OtherUser, OtherUser) == 0);
        // Set before the first SingleInstance, whose default path depends on them. A failing
        // QVERIFY returns early, and the destructors still restore the environment.
        ScopedEnv tmpDir("TMPDIR", tmp);
        ScopedEnv dataHome("XDG_DATA_HOME", data);
        ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime == u"none" ? QString() : runtimeFolder);

        // What another user can leave in a shared temporary folder: a lock of the program's
        // name held by a running process, and a file where Qt's own runtime folder would go.
        QLockFile squatter(tmp + u"/corvalt.lock"_qs);
        // tryLock(0) tries without waiting. The lock names this running process, so it does not
        // look like one left by a dead program.
        QVERIFY(squatter.tryLock(0));
        const passwd* me = ::getpwuid(::geteuid());
        QVERIFY(me);
        QFile runtimeName(tmp + u"/runtime-"_qs + QFile::decodeName(me->pw_name));
        QVERIFY(runtimeName.open(QIODevice::WriteOnly));
        runtimeName.close();
        QLockFile foreign(runtimeFolder + u"/corvalt.lock"_qs);
        if (foreignLock) {
            // Locked first and then given away, so the program meets a foreign file whose lock is
            // still held.
            QVERIFY(foreign.tryLock(0));
            QVERIFY(::chown(QFile::encodeName(runtimeFolder + u"/corvalt.lock"_qs).constData(), OtherUser,
                            OtherUser) == 0);
        }

        // The program starts, and a second copy is still recognised.
        SingleInstance first;
        QVERIFY(first.acquired());
        if (!foreignLock) {
            SingleInstance second;
            QVERIFY(!second.acquired());
        }
        const QString path = SingleInstance::defaultLockPath();
        const QString expected = (lockFolder == u"runtime" ? runtimeFolder : data + u"/corvalt"_qs)
            + u"/corvalt.lock"_qs;
        QCOMPARE(path, expected);
        struct stat folder {};
        // lstat() does not follow a symbolic link, so a link in the folder's place would show up
        // as itself.
        QVERIFY(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder) == 0);
        QCOMPARE(folder.st_uid, ::geteuid());
        // The mask drops the file type bits: 040700 becomes 0700.
        QCOMPARE(folder.st_mode & 0777, mode_t(0700));
    }

    void gb2312Coverage()
    {
        QVERIFY(ChineseCodec::fitsGb2312(u"宜人贷 abc 123 ￥，。"_qs));
        QCOMPARE(ChineseCodec::firstOutsideGb2312(u"平台€x"_qs), u"€"_qs);
        // The emoji is two UTF-16 units; the whole pair must come back, not half of it.
        QCOMPARE(ChineseCodec::firstOutsideGb2312(u"a😀"_qs), u"😀"_qs);
        QVERIFY(!ChineseCodec::fitsGb2312(u"鎔"_qs)); // in GBK, not in GB2312
        QVERIFY(ChineseCodec::toGbk(u"鎔"_qs).has_value());
    }
};

// Runs on QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
