#pragma once
// CVelmorDoc: the document of 537Server, the background picture. New leaves it empty, open
// loads another picture; the picture file is never written, so save leaves it as it is.
// User-interface thread.

#include "server/app/frame/CDIB.h"

#include <QImage>
#include <QObject>
#include <QString>

class CVelmorDoc : public QObject {
    Q_OBJECT
public:
    explicit CVelmorDoc(QObject* parent = nullptr) : QObject(parent) {}

    // CDIB::Open after CDIB::Close: true when the picture was loaded; after a failure the
    // document holds no picture.
    bool OnOpenDocument(const QString& file);
    // An empty document: no picture.
    void OnNewDocument();
    // The picture is the installation's own: nothing is written. Returns true.
    bool OnSaveDocument() { return true; }

    const CDIB& Picture() const { return dib_; }
    bool HasPicture() const { return dib_.HasPicture(); }
    // The picture as the view draws it; null without one.
    const QImage& Image() const { return image_; }
    const QString& PathName() const { return path_; }

signals:
    void changed();

private:
    CDIB dib_;
    QImage image_;
    QString path_;
};
