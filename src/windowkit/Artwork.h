#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

// The program's pictures, drawn rather than stored: the program icon, the toolbar and menu
// pictures, the login window's background and the about box's banner.
namespace Artwork {

QIcon programIcon();
// The program icon drawn at side x side pixels (the desktop's icon theme sizes).
QImage programIconImage(int side);

enum class Picture { Overview, LoanDetails, Statistics, Monthly, Overdue, Calculator, TextEditor, Exit };
QIcon picture(Picture picture);

QPixmap loginBackground(const QSize& size);
QPixmap aboutBanner(const QSize& size);

} // namespace Artwork
