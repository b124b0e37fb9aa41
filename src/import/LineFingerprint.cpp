#include "import/LineFingerprint.h"

#include <QCryptographicHash>
#include <QHash>

namespace statement {

QStringList fingerprints(const QList<Line>& lines, const QStringList& platforms)
{
    QStringList out;
    out.reserve(lines.size());
    QHash<QString, int> seen; // identical lines so far
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // Unit separators cannot occur in a cell's text, so no two different lines join alike.
        const QString identity = platforms.value(i) + u'\x1f' + line.date.toString(Qt::ISODate) + u'\x1f' +
                                 QString::number(line.amountCents) + u'\x1f' + line.description.simplified();
        const int occurrence = seen[identity]++;
        const QByteArray text = (identity + u'\x1f' + QString::number(occurrence)).toUtf8();
        out << QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
    }
    return out;
}

} // namespace statement
