#pragma once

// Shared by the window tests of the login, the registration, the password change and the
// main window: a private program folder, an in-memory keyring, scripted prompts, a recorded
// end of the program, and users in asjk.xtyh that are removed again.

#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"

#include "accounts/PasswordHash.h"
#include "base/SecretStore.h"
#include "base/LoginState.h"
#include "base/ProgramFolder.h"
#include "db/Conn.h"
#include "shell/MainWindow.h"
#include "windowkit/DialogOpeners.h"
#include "windowkit/ProgramEnd.h"

#include <QApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace kit {

inline QString uniqueName(const QString& prefix)
{
    return prefix + QString::number(QRandomGenerator::global()->bounded(10000000, 99999999));
}

// The visible top-level window with objectName, or null.
inline QWidget* window(const QString& objectName)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w->objectName() == objectName && w->isVisible())
            return w;
    }
    return nullptr;
}

// Runs the deletions that closed windows have scheduled.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Deletes every top-level window without asking anything (no close events).
inline void deleteAllWindows()
{
    flushDeletes();
    const QWidgetList windows = QApplication::topLevelWidgets();
    QList<QPointer<QWidget>> alive;
    for (QWidget* w : windows)
        alive << w;
    for (const QPointer<QWidget>& w : alive)
        delete w.data();
    flushDeletes();
}

// Everything a window test of this area needs around it, for one test case.
struct Fixture {
    QTemporaryDir folder;
    MemorySecretStore keyring;
    std::unique_ptr<ScriptedPrompts> prompts = std::make_unique<ScriptedPrompts>();
    int programEnds = 0;

    Fixture()
    {
        ProgramFolder::setPath(folder.path());
        setSecretStore(&keyring);
        ProgramEnd::setHandler([this] { ++programEnds; });
        loginState() = LoginState{};
        // As the program's start-up does: a login opens the main window.
        dialogOpeners().mainWindow = &MainWindow::openAfterLogin;
    }
    ~Fixture()
    {
        deleteAllWindows();
        conn::CloseConnection();
        ProgramEnd::setHandler({});
        dialogOpeners().mainWindow = {};
        setSecretStore(nullptr);
        loginState() = LoginState{};
    }
};

// A registered user: a fresh user database and its row in asjk.xtyh, removed again at the end.
class TestUser {
public:
    // pass is stored as given (a hash, a scrambled password, or a null QVariant).
    explicit TestUser(const QVariant& pass)
        : m_db(u"u"_qs)
    {
        m_db.exec(u"insert into asjk.xtyh (czy, pass, czyqx) values (?, ?, '111111')"_qs, {m_db.name(), pass});
    }
    ~TestUser()
    {
        conn::CloseConnection();
        m_db.exec(u"delete from asjk.xtyh where czy=?"_qs, {m_db.name()});
    }
    static QString hashOf(const QString& password) { return PasswordHash::hash(password); }

    const QString& name() const { return m_db.name(); }
    const TestDatabase& db() const { return m_db; }
    QString storedPass() const { return m_db.scalar(u"select pass from asjk.xtyh where czy=?"_qs, {name()}); }

private:
    TestDatabase m_db;
};

// A name registered during a test: its database and user row are removed at the end.
struct RegisteredName {
    QString name;
    const TestDatabase& check;
    ~RegisteredName()
    {
        conn::CloseConnection();
        execOnServer(u"drop database if exists `%1`"_qs.arg(name));
        check.exec(u"delete from asjk.xtyh where czy=?"_qs, {name});
    }
};

// Points the program at a database settings file with some values changed, while it lives.
class ChangedDatabaseSettings {
public:
    explicit ChangedDatabaseSettings(const QVariantMap& changes)
        : m_previous(qgetenv("CORVALT_DB_CONFIG"))
    {
        const QString path = m_dir.filePath(u"database.ini"_qs);
        {
            const QSettings current(QString::fromLocal8Bit(m_previous), QSettings::IniFormat);
            QSettings copy(path, QSettings::IniFormat);
            for (const QString& key : current.allKeys())
                copy.setValue(key, current.value(key));
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                copy.setValue(it.key(), it.value());
        }
        qputenv("CORVALT_DB_CONFIG", path.toLocal8Bit());
    }
    ~ChangedDatabaseSettings() { qputenv("CORVALT_DB_CONFIG", m_previous); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
};

} // namespace kit
