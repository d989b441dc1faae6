#pragma once
// Turns a loaded CDIB into an image the view can draw: every format the loader accepts
// (1, 4, 8 bits with their colour table, 16 bits as 5-5-5, 24 and 32 bits), bottom-up or
// top-down. A pixel index beyond the colour table draws black. User-interface thread.

#include "server/app/frame/CDIB.h"

#include <QImage>

// A null image when the CDIB holds no picture.
QImage DibToImage(const CDIB& dib);
