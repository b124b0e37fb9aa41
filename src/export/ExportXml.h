#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

class QIODevice;

// Copying the XML parts of a workbook while changing a few elements on the way.
namespace toExcel {

// Copies an XML part token by token, so that the caller can change or leave out elements on
// the way. Namespace declarations and prefixes stay as the part has them.
class XmlCopy {
public:
    XmlCopy(const QByteArray& xml, QIODevice* device);

    void copyToken();
    void copyStartElement(const QXmlStreamAttributes& attributes);
    bool ok() const { return !in.hasError() && !out.hasError(); }

    QXmlStreamReader in;
    QXmlStreamWriter out;
};

// One element with everything inside it, for the few that are changed as a whole. Character
// data is kept for elements without children (<v>, <f>, <t>); between children it is layout.
struct XmlElement {
    QString namespaceUri;
    QString name;
    QXmlStreamAttributes attributes;
    QString text;
    QVector<XmlElement> children;
};

// Reads the element the reader stands on, up to and including its end.
XmlElement readElement(QXmlStreamReader& in);
void writeElement(QXmlStreamWriter& out, const XmlElement& element);

} // namespace toExcel
