// SPDX-License-Identifier: GPL-3.0-or-later
// The logo picture, a baseline JPEG built into the program and decoded with libjpeg.
#pragma once

#include <QByteArray>
#include <QImage>

namespace vantorel {

// Decodes JPEG bytes into an RGB image; throws CheatError when they are not a JPEG libjpeg
// can read.
QImage DecodeJpeg(const QByteArray& jpeg);

// The program's own logo, 500x300.
QImage DecodeLogo();

} // namespace vantorel
