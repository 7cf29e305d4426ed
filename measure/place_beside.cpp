/*
 * Works out where a window opened from another should go, then moves it there and corrects it once
 * it is on show. ShowBeside leads: for a hidden window it calls PlaceBeside, which gathers frame
 * rectangles from the live widgets into a PlaceRequest. ChoosePlace then does the geometry on
 * plain rectangles, touching no widget. After the window is shown, timers call KeepOnScreen to fit
 * it to the frame it really got. The choice is made in frame sizes, while resizing takes client
 * sizes, so the margins are added on the way in and taken off on the way out.
 */
#include "measure/place_beside.h"

#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

constexpr int Gap = 8;

// Sums the area shared with each rectangle, so a patch covered by two of them counts twice. Zero
// means that none is touched.
long long Overlap(const QRect& a, const std::vector<QRect>& others) {
    long long area = 0;
    for (const QRect& o : others) {
        const QRect both = a.intersected(o);
        if (!both.isEmpty()) area += static_cast<long long>(both.width()) * both.height();
    }
    return area;
}

// Where low exceeds high, low wins, because the maximum is taken last; a frame too big for the
// screen then keeps its top left corner in view.
int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The frame's margins about the client area: those of a window already on
// show, or, before the window manager has framed it, the scope's.
QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

}  // namespace

// Lists candidate places in order of preference, then takes the one with the least overlap.
QRect ChoosePlace(const PlaceRequest& r) {
    const QRect& screen = r.Screen;
    const QSize size = r.Preferred.boundedTo(screen.size());
    // Capped by the size itself, so that a least size above the preferred one or the screen cannot
    // rule out every place beside the scope.
    const QSize least = r.Least.boundedTo(size);
    // QRect::right() is the last column inside, so this difference counts the free columns. With
    // the screen ending at 1919 and the scope at 1199, 720 less the gap leaves 712; a window that
    // wide starts at 1208 and ends at 1919.
    const int roomRight = screen.right() - r.Scope.right() - Gap;
    const int roomLeft = r.Scope.left() - screen.left() - Gap;
    // Level with the scope's top, but raised where the full height would run past the screen's
    // bottom.
    const int top = Clamp(r.Scope.top(), screen.top(), screen.bottom() + 1 - size.height());

    std::vector<QRect> places;
    if (roomRight >= least.width()) {
        const int width = std::min(size.width(), roomRight);
        places.emplace_back(r.Scope.right() + 1 + Gap, top, width, size.height());
    }
    if (roomLeft >= least.width()) {
        const int width = std::min(size.width(), roomLeft);
        places.emplace_back(r.Scope.left() - Gap - width, top, width, size.height());
    }
    // Beside another window of the menu, where the screen has room there.
    for (const QRect& other : r.Others) {
        const int right = screen.right() - other.right() - Gap, left = other.left() - screen.left() - Gap;
        if (right >= least.width()) {
            places.emplace_back(other.right() + 1 + Gap, top, std::min(size.width(), right), size.height());
        }
        if (left >= least.width()) {
            const int width = std::min(size.width(), left);
            places.emplace_back(other.left() - Gap - width, top, width, size.height());
        }
    }
    // These two are added whatever the room, so there is at least one candidate and best is set
    // below.
    places.emplace_back(screen.right() + 1 - size.width(), top, size.width(), size.height());
    places.emplace_back(screen.left(), top, size.width(), size.height());

    QRect best;
    long long bestOverlap = std::numeric_limits<long long>::max();
    for (const QRect& place : places) {
        const long long overlap = Overlap(place, r.Others);
        // Strictly less, so that on a tie the earlier, preferred place stays.
        if (overlap < bestOverlap) {
            best = place;
            bestOverlap = overlap;
        }
    }
    if (bestOverlap == 0) return best;
    // Where it must overlap another, it leaves that one's title bar in view:
    // below it where the screen leaves the least height, else to its right.
    constexpr int Step = 32;
    // Moving off one window can cover the corner of another, even back and forth between two, so
    // the number of tries is bounded.
    for (int tries = 0; tries < 16; ++tries) {
        const QRect* hidden = nullptr;
        for (const QRect& o : r.Others) {
            if (best.contains(o.topLeft() + QPoint(Step / 4, Step / 4))) hidden = &o;
        }
        if (!hidden) break;
        const int top = hidden->top() + Step;
        // setTop keeps the bottom edge, so the window loses height instead of sliding down. With
        // its bottom at 1039 and the hidden top at 100, the new top is 132 and 908 rows remain.
        if (best.bottom() + 1 - top >= least.height()) {
            best.setTop(top);
        } else {
            best.moveLeft(Clamp(hidden->left() + Step, screen.left(), screen.right() + 1 - best.width()));
        }
    }
    return best;
}

void PlaceBeside(QWidget* window, const QWidget* anchor) {
    // The new window has no frame to measure yet, so the anchor's margins stand in for its own.
    const QMargins frame = FrameMargins(anchor);
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    PlaceRequest request;
    request.Screen = anchor->screen()->availableGeometry();
    request.Scope = anchor->frameGeometry();
    request.Preferred = window->size() + extra;
    request.Least = window->minimumSizeHint().expandedTo(window->minimumSize()) + extra;
    // The anchor's own controls are direct children too; isWindow keeps just the separate windows.
    for (const QWidget* other : anchor->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other != window && other->isWindow() && other->isVisible()) request.Others.push_back(other->frameGeometry());
    }
    const QRect place = ChoosePlace(request);
    // resize takes the client size, but move places the frame's corner for a top-level window, so
    // only the size has the margins taken off.
    window->resize((place.size() - extra).expandedTo(QSize(1, 1)));
    window->move(place.topLeft());
}

void ShowBeside(QWidget* window, const QWidget* anchor) {
    // Read before show() changes it. A window already open stays where it is and is just brought
    // to the front.
    const bool placing = !window->isVisible();
    if (placing) PlaceBeside(window, anchor);
    window->show();
    if (placing) {
        // A window manager frames the window once it is mapped, and may put
        // it lower by its title bar than asked; once it has, the window is
        // brought back whole onto the screen.
        const QPointer<QWidget> shown(window);
        for (const int milliseconds : {0, 150, 500}) {
            QTimer::singleShot(milliseconds, window, [shown] {
                if (shown) KeepOnScreen(shown);
            });
        }
    }
    window->raise();
    window->activateWindow();
}

void KeepOnScreen(QWidget* window) {
    if (!window->isVisible() || !window->screen()) return;
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // The real margins, now that the window is on show, not the ones borrowed from the anchor.
    const QSize extra = frame.size() - window->size();
    const QSize client = window->size().boundedTo(screen.size() - extra);
    if (client != window->size()) window->resize(client);
    // Computed from the size asked for, since frameGeometry may not yet reflect the resize.
    const QSize outer = client + extra;
    const QPoint corner(Clamp(frame.left(), screen.left(), screen.right() + 1 - outer.width()),
                        Clamp(frame.top(), screen.top(), screen.bottom() + 1 - outer.height()));
    if (corner != frame.topLeft()) window->move(corner);
}
