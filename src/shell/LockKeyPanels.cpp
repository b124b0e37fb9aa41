/*
 * Tracks the number and capitals locks from key events and enables or greys two labels to match.
 * The constructor reads the LEDs, shows the result and then installs the event filter. From then
 * on a key event either causes a fresh LED reading or, where no LED could be read, updates the
 * state by inference. The filter only observes: it passes the event on to the base class.
 */
#include "shell/LockKeyPanels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>

namespace {

// On when any keyboard's LED of that kind is lit; nothing when no such LED is exposed.
std::optional<bool> ledState(const QString& suffix)
{
    const QDir leds(QStringLiteral("/sys/class/leds"));
    std::optional<bool> state;
    // Matches names such as "input3::numlock"; several keyboards give several entries.
    const QStringList names = leds.entryList({QStringLiteral("*::") + suffix}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        if (!brightness.open(QIODevice::ReadOnly))
            continue;
        const bool lit = brightness.readAll().trimmed().toInt() > 0;
        // Starts unset and becomes a value with the first readable LED: readings 0 and 1 give
        // true, a single 0 gives false, and none at all leaves it empty.
        state = state.value_or(false) || lit;
    }
    return state;
}

// The keys a numeric keypad sends while number lock is off; Clear is its middle key, the 5.
bool isKeypadNavigation(int key)
{
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Clear:
        return true;
    default:
        return false;
    }
}

} // namespace

LockKeyPanels::LockKeyPanels(QLabel* numLock, QLabel* capsLock, QObject* parent)
    : QObject(parent)
    , m_numLock(numLock)
    , m_capsLock(capsLock)
{
    m_numLock->setText(QStringLiteral("NUM"));
    m_capsLock->setText(QStringLiteral("CAPS"));
    readLeds();
    show();
    // Installed on the application object, so keys typed in its other windows count too.
    QCoreApplication::instance()->installEventFilter(this);
}

void LockKeyPanels::readLeds()
{
    const std::optional<bool> num = ledState(QStringLiteral("numlock"));
    const std::optional<bool> caps = ledState(QStringLiteral("capslock"));
    // Recomputed at each reading. If the LEDs vanish, as when a keyboard is unplugged, the filter
    // turns to inference and starts from the last known states, which a missing reading leaves
    // untouched.
    m_haveLeds = num.has_value() || caps.has_value();
    if (num)
        m_num = num;
    if (caps)
        m_caps = caps;
}

bool LockKeyPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    // A key event passes the filter again for each parent it propagates to; look only at
    // its first receiver, the focus widget.
    if (!watched->isWidgetType() || (QApplication::focusWidget() && watched != QApplication::focusWidget()))
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::optional<bool> num = m_num;
    const std::optional<bool> caps = m_caps;
    if (m_haveLeds) {
        // Any key's release rereads the LEDs, so a lock changed while another program had the
        // focus is noticed at the next keystroke.
        if (event->type() == QEvent::KeyRelease)
            readLeds();
    } else if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
        const QString text = key->text();
        // A lock key can only flip a state already known; from an unknown one it reveals nothing.
        // Auto-repeat is excluded above, so holding the key flips once.
        if (key->key() == Qt::Key_CapsLock && m_caps) {
            m_caps = !*m_caps;
        } else if (key->key() == Qt::Key_NumLock && m_num) {
            m_num = !*m_num;
        } else if (text.size() == 1 && text[0].isLetter() && text[0].toUpper() != text[0].toLower()) {
            // The lock is on when the letter's case and Shift disagree: "A" without Shift gives
            // true, "A" with Shift false, "a" with Shift true. Letters without case, such as
            // Chinese characters, were excluded by the condition.
            m_caps = text[0].isUpper() != bool(key->modifiers() & Qt::ShiftModifier);
        } else if (key->modifiers() & Qt::KeypadModifier) {
            // Other keypad keys, such as Enter or plus, are the same in both states and leave
            // m_num alone.
            if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9)
                m_num = true;
            else if (isKeypadNavigation(key->key()))
                m_num = false;
        }
    }
    if (num != m_num || caps != m_caps)
        show();
    return QObject::eventFilter(watched, event);
}

void LockKeyPanels::show()
{
    m_numLock->setEnabled(m_num.value_or(false));
    m_capsLock->setEnabled(m_caps.value_or(false));
}
