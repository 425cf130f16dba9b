#pragma once

#include <QFont>
#include <QString>

// The old platform's fonts: a font height of -n is n pixels; a face that is
// missing here falls back to a sans-serif face with Cyrillic letters, one with
// the same metrics first.
QFont VclFont(const QString &family, int height, bool bold = false);
