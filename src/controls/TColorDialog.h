#pragma once

#include "TColor.h"

#include <QObject>

#include <array>

enum TColorDialogOption { cdFullOpen = 1 };

// The colour chooser, modal. It opens on Color with the 16 CustomColors and
// keeps both only when the user accepts.
class TColorDialog : public QObject {
    Q_OBJECT
public:
    explicit TColorDialog(QObject *owner = nullptr);

    TColor Color = clBlack;
    std::array<TColor, 16> CustomColors;
    int Options = cdFullOpen;

    // True when the user accepted a colour; a dialog that cannot be shown counts as cancelled.
    bool Execute();
};
