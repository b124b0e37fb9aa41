#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

// A fresh user database on the private test server, for one test case or fixture:
// created with the user tables copied from the template, made the logged-in user's
// database, and dropped again by the destructor.
class TestDatabase {
public:
    explicit TestDatabase(const QString& prefix = QStringLiteral("t"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return m_name; }

    // Rows of a query run on a second, independent connection to this database (utf8mb4),
    // each row's values as text joined by "|". Checks what really reached the server.
    QStringList rows(const QString& sql, const QVariantList& params = {}) const;
    // The single value of a query on that connection, as text.
    QString scalar(const QString& sql, const QVariantList& params = {}) const;
    // Runs a statement on that connection.
    void exec(const QString& sql, const QVariantList& params = {}) const;

    // True when the test server's settings are there; database tests fail without them.
    static bool available();

private:
    struct Check;
    QString m_name;
    std::unique_ptr<Check> m_check;
};

// Runs sql on a connection to the server without a database (drop / create helpers).
void execOnServer(const QString& sql);
