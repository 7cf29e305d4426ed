#include "measure/place_beside.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void PlaceBeside(QWidget* window, const QWidget* anchor) {
    constexpr int Gap = 8;
    const QRect screen = anchor->screen()->availableGeometry();
    const QRect beside = anchor->frameGeometry();
    const int least = std::max(window->minimumWidth(), window->minimumSizeHint().width());
    const int roomRight = screen.right() - beside.right() - Gap;
    const int roomLeft = beside.left() - screen.left() - Gap;
    int width = window->width();
    int x = 0;
    if (roomRight >= least) {
        width = std::min(width, roomRight);
        x = beside.right() + 1 + Gap;
    } else if (roomLeft >= least) {
        width = std::min(width, roomLeft);
        x = beside.left() - Gap - width;
    } else {
        x = std::max(screen.left(), screen.right() + 1 - width);
    }
    window->resize(width, window->height());
    const int y = std::max(screen.top(), std::min(beside.top(), screen.bottom() + 1 - window->height()));
    window->move(x, y);
}

void ShowBeside(QWidget* window, const QWidget* anchor) {
    if (!window->isVisible()) PlaceBeside(window, anchor);
    window->show();
    window->raise();
    window->activateWindow();
}
