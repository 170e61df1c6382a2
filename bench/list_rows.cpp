// SPDX-License-Identifier: GPL-3.0-or-later
// Neighbouring rows of the game list that look the same although their names differ: long
// names of one shape (long shared beginnings, endings like "(Europe) (En,Fr)") cut to the
// 153-pixel list. Lists of invented names the sizes of three real machine types' lists are
// shown in the main window as the program shows them, every row is drawn, and each row's
// pixels are compared with the next one's: once as Qt's own list draws a long name (cut at its
// end, as the list did before), once with the list's own drawing. Prints the counts.
//   build/bench/list_rows [PAGE.png]   (PAGE.png: a page of the last list, as the list draws it)
#include "logo.h"
#include "program.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Invented series, long and alike at their start, with sequels, subtitles and region tags.
std::vector<std::string> InventedNames(std::size_t count, unsigned seed) {
    static const char* const kSeries[] = {
        "Legends of the Drowned Lantern Keep",
        "Chronicles of the Ember Vault Wardens",
        "Moss Kart Derby Championship",
        "Pocket Pixie Quest Adventures",
        "The Tale of the Hollow Crown Knights",
        "Starlit Harbour Racing Series",
        "Grimwood Manor Mysteries",
        "Captain Quill and the Sky Pirates",
        "Super Bramble Bros. Deluxe",
        "Tiny Tinker Town Builders",
        "Frostpeak Snowboard Extreme",
        "Ravenholt Tactics Saga",
    };
    static const char* const kSequels[] = {
        "",
        " 2",
        " 3",
        " II",
        " III",
        " - The Ashen Tide",
        " - Part One",
        " - Part Two",
        " - Part Three",
        " Deluxe",
        " - Return of the Moth King",
        " - Return of the Moth Queen",
        " 64",
        " Gold",
        " Silver",
    };
    static const char* const kTags[] = {
        "(Europe) (En,Fr)",
        "(Europe) (En,Fr,De)",
        "(Europe) (En,Fr,De,Es,It)",
        "(USA)",
        "(Japan)",
        "(USA) (Rev 1)",
        "(Japan) (Beta)",
        "(Europe)",
        "(USA, Europe)",
        "(Germany)",
        "(France)",
        "(Europe) (Rev 2)",
    };
    std::mt19937 random(seed);
    std::set<std::string> names;
    while (names.size() < count) {
        std::string name =
            std::string(kSeries[random() % std::size(kSeries)]) + kSequels[random() % std::size(kSequels)];
        if (random() % 3 != 0) {
            name += std::string(" ") + kTags[random() % std::size(kTags)];
        }
        if (random() % 8 == 0) {
            name = "Quick " + std::to_string(random() % 1000); // a short one now and then
        }
        names.insert(name);
    }
    return {names.begin(), names.end()};
}

struct Counts {
    int rows = 0;
    int alike_pairs = 0; // neighbouring rows of different names drawn alike
    int rows_alike = 0;  // rows drawn like a neighbour of another name
};

// Draws every row of the shown list, a page at a time, and compares neighbours' pixels.
Counts CountAlike(QListView* list) {
    QAbstractItemModel* model = list->model();
    const int rows = model->rowCount();
    std::vector<QImage> images(static_cast<std::size_t>(rows));
    list->clearSelection();
    for (int row = 0; row < rows;) {
        list->scrollTo(model->index(row, 0), QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        const QImage page = list->viewport()->grab().toImage();
        int drawn = row;
        for (; drawn < rows; ++drawn) {
            const QRect place = list->visualRect(model->index(drawn, 0));
            if (place.bottom() >= page.height() || place.top() < 0) {
                break;
            }
            images[static_cast<std::size_t>(drawn)] = page.copy(place);
        }
        row = std::max(drawn, row + 1);
    }
    Counts counts;
    counts.rows = rows;
    std::vector<bool> alike(static_cast<std::size_t>(rows), false);
    for (int row = 0; row + 1 < rows; ++row) {
        const auto i = static_cast<std::size_t>(row);
        if (model->index(row, 0).data() != model->index(row + 1, 0).data() && images[i] == images[i + 1]) {
            ++counts.alike_pairs;
            alike[i] = alike[i + 1] = true;
        }
    }
    counts.rows_alike = static_cast<int>(std::count(alike.begin(), alike.end(), true));
    return counts;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vantorel::InitialiseApplication();

    const fs::path root = fs::temp_directory_path() / ("vantorel-list-rows-" + std::to_string(::getpid()));
    for (const char* type : {"PC", "N64", "PSX2", "PSX", "DC", "GB"}) {
        fs::create_directories(root / "Cheats" / type);
    }
    struct List {
        const char* file;
        const char* type;
        int radio;
        std::size_t count;
    };
    const List lists[] = {
        {"N64list.txt", "N64", 2, 1345}, {"psxlist.txt", "PSX", 4, 1946}, {"GBList.txt", "GB", 6, 2412}};
    for (const char* empty : {"pclist.txt", "psx2list.txt", "DClist.txt"}) {
        std::ofstream(root / empty);
    }
    unsigned seed = 1;
    for (const List& list : lists) {
        std::ofstream out(root / list.file, std::ios::binary);
        for (const std::string& name : InventedNames(list.count, seed++)) {
            out << name << "\r\n";
        }
    }
    const fs::path before = fs::current_path();
    if (argc > 1) {
        argv[1] = ::strdup(fs::absolute(argv[1]).c_str()); // the page goes beside where it was asked
    }
    fs::current_path(root);
    {
        vantorel::TForm1 form(vantorel::DecodeLogo());
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            std::fprintf(stderr, "the window was not shown\n");
            return 1;
        }
        auto* view = form.findChild<QListView*>("ListBox1");
        QAbstractItemDelegate* own = view->itemDelegate();
        QStyledItemDelegate plain; // Qt's own drawing: a long name cut at its end
        std::printf("neighbouring rows of different names drawn alike in the 153-pixel list:\n");
        std::printf("  %-5s %6s   %-22s %-22s\n", "list", "rows", "cut at the end", "cut where they differ");
        for (const List& list : lists) {
            form.findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(list.radio))->click();
            view->setItemDelegate(&plain);
            const Counts cut_at_end = CountAlike(view);
            view->setItemDelegate(own);
            const Counts own_cut = CountAlike(view);
            if (argc > 1) {
                view->scrollTo(view->model()->index(600, 0), QAbstractItemView::PositionAtTop);
                QCoreApplication::processEvents();
                view->viewport()->grab().save(QString::fromLocal8Bit(argv[1]));
            }
            std::printf("  %-5s %6d   %4d pairs, %4d rows    %4d pairs, %4d rows\n", list.type,
                        cut_at_end.rows, cut_at_end.alike_pairs, cut_at_end.rows_alike, own_cut.alike_pairs,
                        own_cut.rows_alike);
        }
    }
    fs::current_path(before);
    fs::remove_all(root);
    return 0;
}
