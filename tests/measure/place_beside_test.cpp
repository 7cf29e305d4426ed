// Where the Measure menu's windows open, on the screens people have: wholly
// on the screen, beside the scope where there is room, never hiding another.
#include "measure/place_beside.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The scope's frame as it opens, centred: 622 x 437 inside a window manager's
// frame of a 22-pixel title bar and 1-pixel borders.
QRect CentredScope(const QRect& screen) {
    const QSize frame(622 + 2, 437 + 23);
    return {screen.x() + (screen.width() - frame.width()) / 2, screen.y() + (screen.height() - frame.height()) / 2,
            frame.width(), frame.height()};
}

struct Window {
    QSize Preferred, Least;
};
const Window ErrorRates{{962, 963}, {802, 600}};
const Window Eye{{762, 883}, {562, 500}};

struct Screen {
    std::string Name;
    QRect Area;
};

class OnTheScreensPeopleHave : public testing::TestWithParam<Screen> {};

TEST_P(OnTheScreensPeopleHave, EachWindowLiesWhollyOnTheScreenAndNoneOnTopOfAnother) {
    const QRect screen = GetParam().Area;
    const QRect scope = CentredScope(screen);
    for (const std::vector<Window>& order : {std::vector{ErrorRates, Eye}, std::vector{Eye, ErrorRates}}) {
        std::vector<QRect> open;
        for (const Window& w : order) {
            const QRect place = ChoosePlace({screen, scope, w.Preferred, w.Least, open});
            EXPECT_TRUE(screen.contains(place)) << "placed at " << place.x() << "," << place.y() << " "
                                                << place.width() << "x" << place.height();
            EXPECT_GE(place.width(), std::min(w.Least.width(), screen.width()));
            EXPECT_GE(place.height(), std::min(w.Least.height(), screen.height()));
            for (const QRect& other : open) {
                // Where the screen has room for both, they do not meet;
                // where it has not, the first one's corner still shows.
                if (screen.width() >= w.Least.width() + other.width()) {
                    EXPECT_FALSE(place.intersects(other));
                } else {
                    EXPECT_NE(place.topLeft(), other.topLeft());
                    EXPECT_FALSE(place.contains(other.topLeft() + QPoint(8, 8)));
                }
            }
            open.push_back(place);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, OnTheScreensPeopleHave,
                         testing::Values(Screen{"XGA_1024x768", {0, 0, 1024, 768}},
                                         Screen{"Laptop_1600x1000", {0, 0, 1600, 1000}},
                                         Screen{"FullHd_1920x1080", {0, 0, 1920, 1080}},
                                         Screen{"SecondScreen_1280x1024", {1920, 0, 1280, 1024}},
                                         Screen{"PanelOnTop_1366x768", {0, 28, 1366, 740}}),
                         [](const testing::TestParamInfo<Screen>& info) { return info.param.Name; });

// Beside the scope where the screen has room, narrowed to the room but never
// below the least width; over the scope, its top level with the scope's,
// where there is none.
TEST(ChoosePlace, BesideTheScopeWhereThereIsRoomElseOverIt) {
    const QRect wide(0, 0, 1920, 1080);
    const QRect scope = CentredScope(wide);  // 647 px free on each side
    const QRect right = ChoosePlace({wide, scope, ErrorRates.Preferred, {600, 400}, {}});
    EXPECT_EQ(right.left(), scope.right() + 1 + 8);
    EXPECT_EQ(right.right(), wide.right());
    // As high as the scope's top where that leaves it on the screen.
    EXPECT_EQ(right.top(), std::min(scope.top(), wide.bottom() + 1 - right.height()));
    EXPECT_EQ(right.height(), ErrorRates.Preferred.height());

    const QRect left = ChoosePlace({wide, scope, ErrorRates.Preferred, {600, 400}, {right}});
    EXPECT_EQ(left.right(), scope.left() - 1 - 8);
    EXPECT_EQ(left.left(), wide.left());

    const QRect narrow(0, 0, 1600, 1000);
    const QRect over = ChoosePlace({narrow, CentredScope(narrow), ErrorRates.Preferred, ErrorRates.Least, {}});
    EXPECT_EQ(over.size(), ErrorRates.Preferred);
    EXPECT_EQ(over.right(), narrow.right());
    EXPECT_EQ(over.top(), std::min(CentredScope(narrow).top(), narrow.bottom() + 1 - over.height()));
}

// Shrinks a window that has grown past its screen and brings it back.
TEST(KeepOnScreen, ShrinksAndMovesAWindowBackOntoItsScreen) {
    QWidget window;
    window.show();
    const QRect screen = window.screen()->availableGeometry();
    window.setGeometry(screen.x() + screen.width() / 2, screen.y() + 10, screen.width() + 200, 100);
    KeepOnScreen(&window);
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry().width(), screen.width());
}

}  // namespace
