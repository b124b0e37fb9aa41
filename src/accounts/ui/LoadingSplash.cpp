/*
 * Shows a small frameless notice while the caller loads data. LoadingScope ties the notice to a
 * block of code: its constructor shows it and its destructor closes it, also when the block is
 * left by an exception.
 */
#include "accounts/ui/LoadingSplash.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>

LoadingSplash::LoadingSplash(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmLoading"));
    // Closing also deletes the widget, so LoadingScope needs no delete of its own.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(373, 56);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    auto* label = new QLabel(QStringLiteral("正在载入数据，请稍候......"), frame);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    auto* inner = new QHBoxLayout(frame);
    inner->addWidget(label);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // Centred over the owner when that is visible, otherwise on the free area of the screen.
    const QRect area = owner && owner->isVisible() ? owner->frameGeometry()
        : screen()                                  ? screen()->availableGeometry()
                                                    : QRect();
    // On a free area of 1920 by 1040 at 0,0 the centres are (959, 519) and (186, 27), which puts
    // the top left corner at (773, 492).
    if (area.isValid())
        move(area.center() - rect().center());
}

LoadingScope::LoadingScope(QWidget* owner)
    : m_splash(new LoadingSplash(owner))
{
    m_splash->show();
    // Let the splash paint before the caller blocks the event loop with its loading.
    QApplication::processEvents();
}

LoadingScope::~LoadingScope()
{
    if (m_splash)
        m_splash->close();
}
