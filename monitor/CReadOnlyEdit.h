#pragma once
// CReadOnlyEdit: an edit box with its own text and background colours (black on RGB 200, 255,
// 200 until set). It does not make the box read-only: the log box is read-only by its own
// setting, the entry box is editable. Over a single-line (QLineEdit) or a multi-line
// (QPlainTextEdit) box. Window thread.

#include <QColor>
#include <QPalette>
#include <QWidget>

template <class Edit>
class CReadOnlyEdit : public Edit {
public:
    explicit CReadOnlyEdit(QWidget* parent = nullptr) : Edit(parent) { ApplyColours(); }

    void SetTextColor(const QColor& c)
    {
        text_ = c;
        ApplyColours();
    }
    // Replaces the background and repaints the box.
    void SetBackgroundColor(const QColor& c)
    {
        background_ = c;
        ApplyColours();
    }
    QColor TextColor() const { return text_; }
    QColor BackgroundColor() const { return background_; }

private:
    void ApplyColours()
    {
        QPalette p = this->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(g, QPalette::Base, background_);
            p.setColor(g, QPalette::Text, text_);
        }
        this->setPalette(p);
        this->update();
    }

    QColor text_{0, 0, 0};
    QColor background_{200, 255, 200};
};
