/*
 * Finds one entry in INI text and decodes its value. iniValue scans line by line and returns the
 * value raw, quotes and escapes included; qtIniText then walks such a value character by character
 * to undo them. Neither keeps state between calls, and both return an empty text instead of
 * reporting an error.
 */
#include "IniText.h"

#include <QStringList>

namespace driversetup {

QString iniValue(const QByteArray& text, QStringView section, QStringView key, Qt::CaseSensitivity cs)
{
    bool inSection = false;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // A header without ']' gives end = -1, which also leaves the section before it. A
            // section that appears twice is searched both times.
            inSection = end > 0 && QStringView(line).sliced(1, end - 1).trimmed().compare(section, cs) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Only the first '=' splits the line, so "a=b=c" gives "b=c" for key "a".
        if (equals >= 0 && QStringView(line).first(equals).trimmed().compare(key, cs) == 0)
            return line.sliced(equals + 1).trimmed();
    }
    return {};
}

QString qtIniText(const QString& raw)
{
    QString text;
    QString blanks; // unquoted blanks count only between unquoted characters
    bool quoted = false;
    bool lastWasUnquoted = false;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw[i];
        if (c == u'"') {
            quoted = !quoted;
            blanks.clear();
            lastWasUnquoted = false;
            continue;
        }
        if (!quoted && c.isSpace()) {
            blanks += c;
            continue;
        }
        if (!quoted && c == u';')
            break;
        if (!quoted && c == u',')
            return {};
        // Taking the next character here keeps an escaped quote from toggling quoted. A lone
        // backslash at the end stays as it is.
        if (c == u'\\' && i + 1 < raw.size()) {
            c = raw[++i];
            switch (c.unicode()) {
            case u'a': c = u'\a'; break;
            case u'b': c = u'\b'; break;
            case u'f': c = u'\f'; break;
            case u'n': c = u'\n'; break;
            case u'r': c = u'\r'; break;
            case u't': c = u'\t'; break;
            case u'v': c = u'\v'; break;
            default: break; // \\ \" \' \? and anything else: the character itself
            }
        }
        // Blanks wait until another unquoted character follows: "a b " gives "a b", and a "b"
        // gives ab.
        if (!quoted && lastWasUnquoted)
            text += blanks;
        blanks.clear();
        text += c;
        lastWasUnquoted = !quoted;
    }
    if (text.startsWith(u"@@"))
        text.remove(0, 1);
    return text;
}

} // namespace driversetup
