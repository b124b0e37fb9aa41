#include "export/ExportXml.h"

namespace toExcel {

XmlCopy::XmlCopy(const QByteArray& xml, QIODevice* device)
    : in(xml)
    , out(device)
{
}

void XmlCopy::copyToken()
{
    switch (in.tokenType()) {
    case QXmlStreamReader::StartDocument:
        out.writeStartDocument(QStringLiteral("1.0"), true);
        break;
    case QXmlStreamReader::StartElement:
        copyStartElement(in.attributes());
        break;
    default:
        out.writeCurrentToken(in);
    }
}

void XmlCopy::copyStartElement(const QXmlStreamAttributes& attributes)
{
    const QXmlStreamNamespaceDeclarations declarations = in.namespaceDeclarations();
    // Declarations made before the start tag go on the next element; closing the parent's
    // start tag first keeps them off the parent.
    if (!declarations.isEmpty())
        out.writeCharacters(QString());
    for (const QXmlStreamNamespaceDeclaration& d : declarations) {
        if (d.prefix().isEmpty())
            out.writeDefaultNamespace(d.namespaceUri().toString());
        else
            out.writeNamespace(d.namespaceUri().toString(), d.prefix().toString());
    }
    out.writeStartElement(in.namespaceUri().toString(), in.name().toString());
    out.writeAttributes(attributes);
}

XmlElement readElement(QXmlStreamReader& in)
{
    XmlElement e {in.namespaceUri().toString(), in.name().toString(), in.attributes(), {}, {}};
    while (!in.atEnd()) {
        in.readNext();
        if (in.isStartElement())
            e.children.append(readElement(in));
        else if (in.isCharacters())
            e.text += in.text();
        else if (in.isEndElement())
            break;
    }
    return e;
}

void writeElement(QXmlStreamWriter& out, const XmlElement& element)
{
    out.writeStartElement(element.namespaceUri, element.name);
    out.writeAttributes(element.attributes);
    for (const XmlElement& child : element.children)
        writeElement(out, child);
    if (element.children.isEmpty() && !element.text.isEmpty())
        out.writeCharacters(element.text);
    out.writeEndElement();
}

} // namespace toExcel
