#pragma once

class QWidget;

// The focus request: the control becomes the focused one of its window, the
// window being activated first. EInvalidOperation when the control is hidden
// or disabled.
void focusControl(QWidget *control);
