#pragma once

#include <functional>

class QObject;

// The plain event of the window and its controls: it names its Sender and
// carries nothing else.
using TNotifyEvent = std::function<void(QObject *Sender)>;
