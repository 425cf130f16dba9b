#pragma once

#include <QPainter>

// Saves the painter's state and restores it when it goes, on every way out.
// Qt has its own from 6.9 on (QPainterStateGuard); Debian's 6.4 does not.
class PainterStateGuard {
public:
    explicit PainterStateGuard(QPainter &painter) : painter_(painter) { painter_.save(); }
    ~PainterStateGuard() { painter_.restore(); }
    PainterStateGuard(const PainterStateGuard &) = delete;
    PainterStateGuard &operator=(const PainterStateGuard &) = delete;

private:
    QPainter &painter_;
};
