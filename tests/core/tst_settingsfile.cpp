#include "base/ChineseCodec.h"
#include "base/Profile.h"
#include "base/ProgramFolder.h"
#include "base/SingleInstance.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
        QFile::remove(m_dir.filePath(u"bg/MyIni.ini"_qs));
        ProgramFolder::setPath(m_dir.path());
    }

    void missingFileSectionOrKeyReadsEmpty()
    {
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), QString());
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"admin"_qs));
        QCOMPARE(ReadProfileValue(u"其他"_qs, u"用户名"_qs), QString());
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"密码"_qs), QString());
    }

    void writtenInGbkAndReadBack()
    {
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"张三"_qs));
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"其它"_qs, u"x"_qs));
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
        f.write(*ChineseCodec::toGbk(u"; comment\n[Other]\nx=1\n[登录参数]\n  用户名 = 王五 \n"_qs));
        f.close();
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), u"王五"_qs);
        QCOMPARE(ReadProfileValue(u"other"_qs, u"X"_qs), u"1"_qs);
    }

    void longValueIsCutToTheReadBuffer()
    {
        const QString value(1500, u'a');
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, value));
        QCOMPARE(ReadProfileValue(u"登录参数"_qs, u"用户名"_qs), value.left(1024));
    }

    void textWithoutGbkFormIsRefusedAndKeepsTheOldValue()
    {
        QVERIFY(WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"admin"_qs));
        QVERIFY(!WriteProfileValue(u"登录参数"_qs, u"用户名"_qs, u"😀"_qs));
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
        QVERIFY(!picture.isEmpty());

        // A deleted picture comes back identical; a changed one is left alone.
        QVERIFY(QFile::remove(empty.filePath(u"bg/bg2.jpg"_qs)));
        QFile changed(empty.filePath(u"bg/bg1.jpg"_qs));
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write("mine");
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

    void gb2312Coverage()
    {
        QVERIFY(ChineseCodec::fitsGb2312(u"宜人贷 abc 123 ￥，。"_qs));
        QCOMPARE(ChineseCodec::firstOutsideGb2312(u"平台€x"_qs), u"€"_qs);
        QCOMPARE(ChineseCodec::firstOutsideGb2312(u"a😀"_qs), u"😀"_qs);
        QVERIFY(!ChineseCodec::fitsGb2312(u"鎔"_qs)); // in GBK, not in GB2312
        QVERIFY(ChineseCodec::toGbk(u"鎔"_qs).has_value());
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
