/*
 * Reads, changes and removes single values of an INI file treated as a list of decoded lines. Each
 * public call loads the whole file anew, finds the section with sectionBody and the key with
 * isKeyLine; the two that change something hand the edited list to writeLines, which replaces the
 * file. Nothing is cached between calls, and lines that match no key go back in their old order.
 */
#include "base/Profile.h"

#include "base/ChineseCodec.h"
#include "base/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

constexpr qsizetype kReadBufferSize = 1025;

QStringList readLines()
{
    QFile file(ProgramFolder::settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = ChineseCodec::fromGbk(file.readAll());
    text.remove(u'\r');
    return text.split(u'\n');
}

bool writeLines(QStringList lines)
{
    // The split in readLines leaves an empty last line after the final line break; without this
    // loop each write would make the file one blank line longer.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const auto bytes = ChineseCodec::toGbk(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!bytes)
        return false;
    const QString path = ProgramFolder::settingsFilePath();
    QDir().mkpath(QFileInfo(path).path());
    // Replaced whole through a temporary file, so a failed write keeps the previous values.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*bytes) != bytes->size())
        return false;
    return file.commit();
}

bool isSectionHeader(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(u'[') || !t.contains(u']'))
        return false;
    // Text after the bracket is ignored: in "[ab] x" the bracket is at 3, so mid(1, 2) gives "ab".
    if (name)
        *name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    return true;
}

bool isKeyLine(const QString& line, const QString& key, QString* value = nullptr)
{
    // The first equals sign divides the line, so "a=b=c" has the key "a" and the value "b=c".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// The line range [first, end) of the section's body; first = -1 when the section is missing.
std::pair<qsizetype, qsizetype> sectionBody(const QStringList& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSectionHeader(lines[i], &name) || name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && !isSectionHeader(lines[end]))
            ++end;
        // The first section of that name wins. An empty one gives first == end, which differs from
        // the missing case.
        return {i + 1, end};
    }
    return {-1, -1};
}

QString unquoted(const QString& value)
{
    // One matching pair is stripped; the size test keeps a lone quote character from counting as
    // both ends.
    if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"'))
                              || (value.startsWith(u'\'') && value.endsWith(u'\''))))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

QString ReadProfileValue(const QString& section, const QString& key)
{
    const QStringList lines = readLines();
    const auto [first, end] = sectionBody(lines, section);
    for (qsizetype i = first; first >= 0 && i < end; ++i) {
        QString value;
        if (isKeyLine(lines[i], key, &value))
            return unquoted(value).left(kReadBufferSize - 1);
    }
    return {};
}

bool WriteProfileValue(const QString& section, const QString& key, const QString& value)
{
    // A line break inside the value would be read back as a separate line.
    if (value.contains(u'\n') || value.contains(u'\r'))
        return false;
    QStringList lines = readLines();
    const QString entry = key + u'=' + value;
    const auto [first, end] = sectionBody(lines, section);
    if (first < 0) {
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        lines << (u'[' + section + u']') << entry;
        return writeLines(lines);
    }
    for (qsizetype i = first; i < end; ++i) {
        if (isKeyLine(lines[i], key)) {
            lines[i] = entry;
            return writeLines(lines);
        }
    }
    // Steps back over blank lines so the new key joins the section's entries: with a header at 0,
    // "a=1" at 1, a blank at 2 and the next header at 3, it goes in at 2.
    qsizetype insertAt = end;
    while (insertAt > first && lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines.insert(insertAt, entry);
    return writeLines(lines);
}

bool RemoveProfileValue(const QString& section, const QString& key)
{
    QStringList lines = readLines();
    const auto [first, end] = sectionBody(lines, section);
    for (qsizetype i = first; first >= 0 && i < end; ++i) {
        if (isKeyLine(lines[i], key)) {
            lines.removeAt(i);
            return writeLines(lines);
        }
    }
    return true;
}
