/*
 * Lays out a small dialog of fixed size: a banner across the top, a framed name and version, and a
 * button that accepts the dialog. Everything is built in the constructor; the version line comes
 * from a static function, so it can be had without a dialog.
 */
#include "shell/AboutBox.h"

#include "windowkit/Artwork.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVersionNumber>

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    // Without a parent there is no window icon to borrow, so the program's own is used.
    setWindowIcon(parent ? parent->windowIcon() : Artwork::programIcon());
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);
    setFixedSize(361, 266);

    auto* banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("Image1"));
    banner->setPixmap(Artwork::aboutBanner(QSize(361, 72)));
    banner->setFixedHeight(72);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* name = new QLabel(QStringLiteral("Corvalt"), frame);
    name->setObjectName(QStringLiteral("Label1"));
    auto* version = new QLabel(versionText(), frame);
    version->setObjectName(QStringLiteral("Label2"));
    auto* labels = new QVBoxLayout(frame);
    labels->addWidget(name);
    labels->addWidget(version);

    auto* ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    // No side margins here, so the 361-pixel banner fills the 361-pixel width; the body layout
    // brings its own.
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(banner);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    body->addWidget(frame);
    body->addLayout(buttons);
    layout->addLayout(body);

    // Centres on the area that desktop panels leave free: for 1920 by 1040 at the origin, (959,
    // 519) less the dialog's centre (180, 132) puts the corner at (779, 387).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString AboutBox::versionText()
{
    // Parts that are missing read as 0, so "2.5" would give "版本 2.5.0"; whatever follows the third
    // number is dropped.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(CORVALT_VERSION));
    return QStringLiteral("版本 %1.%2.%3")
        .arg(version.majorVersion())
        .arg(version.minorVersion())
        .arg(version.microVersion());
}
