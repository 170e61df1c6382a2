// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon comes at every size the menu entry installs, each on a transparent
// background: the desktop never has to scale one size, nor shows a square behind the letter.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

TEST(WindowIconTest, EverySizeIsThereAndTransparentAroundTheLetter) {
    const QIcon icon = QApplication::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (const int size : {16, 32, 48, 128, 256}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(sizes.contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size * 3 / 4)), 255);
    }
}

} // namespace
} // namespace vantorel
