#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Conversions to the two Chinese code pages the program meets: GBK (code page 936) in the
// settings file, and GB2312, in which the user's database connection exchanges text.
namespace ChineseCodec {

// Text as GBK bytes; nothing when a character has no GBK form.
std::optional<QByteArray> toGbk(const QString& text);
// GBK bytes as text; undecodable bytes become U+FFFD.
QString fromGbk(const QByteArray& bytes);
// Text as GB2312 bytes; nothing when a character has no GB2312 form.
std::optional<QByteArray> toGb2312(const QString& text);
// GB2312 bytes as text; undecodable bytes become U+FFFD.
QString fromGb2312(const QByteArray& bytes);
// True when every character of text exists in GB2312, so it survives the user connection.
bool fitsGb2312(const QString& text);
// The first character of text that GB2312 cannot hold (two code units for a surrogate
// pair), or empty text when every character fits.
QString firstOutsideGb2312(const QString& text);

} // namespace ChineseCodec
