#pragma once
// CVelmorView: the main window's client area, the document's picture stretched over all of
// it (or shrunk) without keeping its proportions; nothing without a picture. Printing draws
// the same. User-interface thread.

#include <QWidget>

class CVelmorDoc;
class QPainter;

class CVelmorView : public QWidget {
    Q_OBJECT
public:
    explicit CVelmorView(CVelmorDoc& doc, QWidget* parent = nullptr);

    // Draws the picture into `target` on `painter`.
    void OnDraw(QPainter& painter, const QRect& target) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CVelmorDoc& doc_;
};
