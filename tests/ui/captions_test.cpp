// SPDX-License-Identifier: GPL-3.0-or-later
// Every caption of the three windows shows whole: its text fits in the room its control has
// before a later sibling covers it.
#include "program.h"
#include "temp_collection.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTest>
#include <gtest/gtest.h>

namespace vantorel {
namespace {

using test_support::ErrorBoxes;
using test_support::TempCollection;

struct Caption {
    QString text;
    int start; // the text's first column, in the parent's coordinates
    int end;   // one past the last column it may use
    int top;   // the rows its letters cover
    int bottom;
    int needed; // its width in its font
};

// Where a control draws its caption and how much of it is free to draw in.
std::optional<Caption> CaptionOf(QWidget* control) {
    const QFontMetrics metrics(control->font());
    const QRect box = control->geometry();
    Caption caption;
    if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && !label->text().isEmpty()) {
        caption.text = label->text();
        caption.start = box.left() + label->contentsRect().left();
        caption.end = box.left() + label->contentsRect().right() + 1;
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        caption.text = radio->text();
        caption.start = box.left() +
                        radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, radio) +
                        radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, radio);
        caption.end = box.right() + 1;
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        caption.text = button->text();
        caption.start = box.left() + contents.left();
        caption.end = box.left() + contents.right() + 1;
    } else {
        return std::nullopt;
    }
    caption.needed = metrics.horizontalAdvance(caption.text);
    // The letters' own rows, for text centred in the control's height.
    const QRect ink = metrics.tightBoundingRect(caption.text);
    const int baseline = box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent();
    caption.top = baseline + ink.top();
    caption.bottom = baseline + ink.bottom();
    return caption;
}

// Each caption's room ends where a later sibling (drawn over it) begins on the rows it uses.
void ExpectCaptionsWhole(QWidget* parent) {
    const QList<QWidget*> controls = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int checked = 0;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        std::optional<Caption> caption = CaptionOf(controls[i]);
        if (!caption) {
            continue;
        }
        ++checked;
        for (qsizetype later = i + 1; later < controls.size(); ++later) {
            const QRect over = controls[later]->geometry();
            if (over.bottom() < caption->top || over.top() > caption->bottom ||
                over.right() < caption->start) {
                continue;
            }
            caption->end = std::min(caption->end, std::max(over.left(), caption->start));
        }
        EXPECT_LE(caption->needed, caption->end - caption->start)
            << parent->window()->objectName().toStdString() << "." << controls[i]->objectName().toStdString()
            << " \"" << caption->text.toStdString() << "\" needs " << caption->needed
            << " px from x=" << caption->start << " but has room to x=" << caption->end;
    }
    EXPECT_GT(checked, 0) << "no captions under " << parent->objectName().toStdString();
}

class CaptionsTest : public ::testing::Test {
protected:
    TempCollection collection;
    ErrorBoxes boxes;
    Program program;
};

TEST_F(CaptionsTest, EveryCaptionFitsInTheRoomItsControlHas) {
    ASSERT_EQ(program.Form1.logicalDpiY(), 96);
    ExpectCaptionsWhole(test_support::Find<QWidget>(&program.Form1, "Client"));
    ExpectCaptionsWhole(test_support::Find<QWidget>(&program.Form3, "Client"));
    ExpectCaptionsWhole(&program.Form2);
}

TEST_F(CaptionsTest, RadioButtonsHaveTheClassicCircleAndGapAndLabelsTheirTablePlaces) {
    auto* radio = test_support::Find<QRadioButton>(&program.Form3, "RadioButton2");
    QStyleOptionButton option;
    option.initFrom(radio);
    EXPECT_EQ(radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, radio), 13);
    EXPECT_EQ(radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, radio), 4);
    // The labels keep their places; only their widths follow the text.
    EXPECT_EQ(test_support::Find<QLabel>(&program.Form3, "Label1")->pos(), QPoint(8, 16));
    EXPECT_EQ(test_support::Find<QLabel>(&program.Form3, "Label2")->pos(), QPoint(200, 16));
    EXPECT_EQ(test_support::Find<QLabel>(&program.Form3, "Label2")->height(), 13);
}

} // namespace
} // namespace vantorel
