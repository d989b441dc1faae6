#pragma once
// The resizable dialog's anchors: each control keeps its place relative to the dialog's
// top-left corner unless it is anchored to move with the right or bottom edge, or to widen or
// grow with the dialog. The dialog never shrinks below the size it was laid out for.
// Window thread.

#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

class DialogAnchors {
public:
    enum Anchor : unsigned {
        Stay = 0,
        MoveRight = 1,    // moves with the right edge
        MoveDown = 2,     // moves with the bottom edge
        Widen = 4,        // widens with the dialog
        Grow = 8,         // grows taller with the dialog
    };

    // Takes the control's present geometry as its place at the base size.
    void Add(QWidget* w, unsigned anchors);
    // The size the controls were placed for.
    void SetBaseSize(QSize base) { base_ = base; }
    QSize BaseSize() const { return base_; }
    // Places every control for the dialog's new size.
    void Apply(QSize now) const;

private:
    struct Entry {
        QWidget* widget;
        QRect base;
        unsigned anchors;
    };
    std::vector<Entry> entries_;
    QSize base_;
};
