/*
 * Keeps the one shared set of dialog slots, made on first use.
 */
#include "windowkit/DialogOpeners.h"

DialogOpeners& dialogOpeners()
{
    static DialogOpeners openers;
    return openers;
}

void openDialog(const std::function<void(QWidget*)>& opener, QWidget* parent)
{
    if (opener)
        opener(parent);
}
