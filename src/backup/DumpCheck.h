#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The SQL of a backup file is checked statement by statement before a restore runs any of it:
// only what mariadb-dump writes for the ledger's own tables passes (comments, the /*!…*/
// comments that carry SET, SET of the session's character set, time zone, modes and checks,
// DROP TABLE IF EXISTS, CREATE TABLE, LOCK and UNLOCK TABLES, ALTER TABLE … DISABLE/ENABLE KEYS,
// INSERT INTO `table` VALUES of plain values). A statement that names another database (a
// qualified name, USE), changes accounts or rights, or is of any other kind refuses the whole
// file. The header's hash only says the file is whole, not who wrote it: this check, and the
// account the SQL then runs under, keep a changed file from reaching beyond the restore's own
// scratch database.
namespace backup {

class DumpCheck {
public:
    // tables: the names the dump may create and fill.
    explicit DumpCheck(const QStringList& tables);

    // The next piece of the dump's text. Throws BackupError, naming the statement, at the first
    // one refused.
    void feed(const QByteArray& piece);
    // The end of the text: throws BackupError when it ends inside a string or a comment, or
    // when its last statement (one without a closing ";") is refused.
    void finish();

    qint64 statements() const { return m_statements; }

    struct Token {
        enum class Kind { Word, Identifier, String, Number, UserVariable, SystemVariable, Symbol };
        Kind kind = Kind::Symbol;
        QByteArray text; // words upper-cased; strings and identifiers cut after a few hundred bytes
        bool cut = false; // text is only the start of it
    };

private:
    enum class State { Code, LineComment, BlockComment, Quoted, Backtick, Word, Number, Variable };
    // Where an INSERT's list of rows has come to: its rows are checked as they come, not kept.
    enum class Values { Off, Open, Value, Signed, Binary, AfterValue, AfterRow, Wrong };

    // Reading the text (DumpCheck.cpp).
    void scan(bool final);
    void scanNumber(char c);
    void startToken(Token::Kind kind);
    void append(char c);
    // The closing quote or backtick at m_at ends the token that began at from.
    void closeQuoted(qsizetype from);
    void endToken();
    void endStatement();
    void valuesToken(const Token& token);
    [[noreturn]] void refuse(const QString& why) const;
    // Judging a statement (DumpStatements.cpp).
    void check() const;
    void checkKnownKind() const;
    void checkSet() const;
    void checkCreate() const;
    void checkInsertHead() const;
    QString tableAt(qsizetype at) const;

    QStringList m_tables;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    State m_state = State::Code;
    bool m_inConditional = false; // inside a /*!…*/ comment, whose text the server runs
    char m_quote = 0;
    bool m_escaped = false;
    int m_numberPart = 0; // 0 digits and point, 1 exponent, 2 hexadecimal
    Token m_token;
    QVector<Token> m_statement;
    Values m_values = Values::Off;
    bool m_recording = false;
    QByteArray m_excerpt; // the start of the statement as written, for messages
    qint64 m_statements = 0;
};

// Checks the whole dump of a backup file (its gzip stream); throws BackupError as feed() does,
// or when the stream cannot be unpacked whole.
void checkDump(const QByteArray& gzipPayload, const QStringList& tables);

} // namespace backup
