// SPDX-License-Identifier: GPL-3.0-or-later
#include "logo.h"

#include "errors.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace vantorel {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: jump back out
// of the C library here rather than throwing through its frames.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->escape, 1);
}

void IgnoreMessage(j_common_ptr) {
}

} // namespace

QImage DecodeJpeg(const QByteArray& jpeg) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnFatalError;
    errors.base.output_message = IgnoreMessage;
    const auto fail = [&]() -> QImage {
        jpeg_destroy_decompress(&info);
        throw CheatError(std::string("Cannot decode the logo: ") + errors.message);
    };

    // No C++ object is changed between a setjmp and a jump back to it.
    if (setjmp(errors.escape) != 0) {
        return fail();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);

    QImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB888);
    if (image.isNull()) {
        errors.message[0] = '\0';
        return fail();
    }
    if (setjmp(errors.escape) != 0) {
        return fail();
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

QImage DecodeLogo() {
    QFile file(QStringLiteral(":/vantorel/logo.jpg"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw CheatError("Cannot open the built-in logo");
    }
    return DecodeJpeg(file.readAll());
}

} // namespace vantorel
