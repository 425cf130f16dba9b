#pragma once

#include <QFont>
#include <QString>

// A control's font by the layout's face and height. The heights keep the old
// platform's convention, -n being n pixels; a face that is missing here falls
// back to a sans-serif face with Cyrillic letters, one with the same metrics
// first.
QFont controlFont(const QString &family, int height, bool bold = false);
