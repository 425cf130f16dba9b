/*
 * Moves the keyboard focus to a control, checking it first so that a refusal leaves window and
 * focus unchanged.
 */
#include "Focus.h"

#include "Exceptions.h"

#include <QWidget>

void focusControl(QWidget *control)
{
    if (!control->isVisible() || !control->isEnabled())
        throw EInvalidOperation(QStringLiteral("Cannot focus a disabled or invisible window"));
    if (!control->window()->isActiveWindow())
        control->window()->activateWindow();
    control->setFocus(Qt::OtherFocusReason);
}
