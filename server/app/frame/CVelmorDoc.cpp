/*
 * Replaces or clears the background picture, keeping image and path in step with the DIB before
 * changed tells the view to repaint.
 */
#include "server/app/frame/CVelmorDoc.h"

#include "server/app/frame/DibImage.h"

bool CVelmorDoc::OnOpenDocument(const QString& file)
{
    dib_.Close();
    const bool ok = dib_.Open(file.toStdString()) == 1;
    image_ = ok ? DibToImage(dib_) : QImage();
    path_ = ok ? file : QString();
    emit changed();
    return ok;
}

void CVelmorDoc::OnNewDocument()
{
    dib_.Close();
    image_ = QImage();
    path_.clear();
    emit changed();
}
