#include "platform/Forms.h"

#include "platform/Application.h"

#include <QKeyEvent>
#include <QLayout>
#include <QScreen>

#include <algorithm>
// ---------------------------------------------------------------------------
// Forms

TForm::TForm(TComponent* Owner) : QMainWindow(Owner), client_(new QWidget(this)) {
    setCentralWidget(client_);
    ApplyWindowFlags();
}

void TForm::SetClientSize(int width, int height) { client_->setFixedSize(width, height); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    // A single border is a fixed one: the window takes the size of its menu
    // bar and client area and the user cannot resize it.
    layout()->setSizeConstraint(style == bsSingle ? QLayout::SetFixedSize
                                                  : QLayout::SetDefaultConstraint);
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (borderIcons_ & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (borderIcons_ & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
    if ((borderIcons_ & biMaximize) && borderStyle_ != bsSingle) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
}

// The form's font is the font of its controls; the menu bar keeps the
// desktop's menu font.
void TForm::SetFont(const char* faceName, int height) {
    QFont font = client_->font();
    font.setFamilies({QString::fromUtf8(faceName), font.family()});
    font.setPixelSize(height < 0 ? -height : height);
    client_->setFont(font);
}

void TForm::SetMenu(TMainMenu* menu) { menu->AttachTo(menuBar()); }

void TForm::Show() {
    show();
    if (position_ == poDesktopCenter) {
        // Centre the whole window, frame included; its size is known once
        // the window exists. On a screen smaller than the window the top-left
        // corner stays on the screen, and with it the menu bar.
        const QRect desktop = screen()->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(desktop.x() + std::max(0, (desktop.width() - outer.width()) / 2),
             desktop.y() + std::max(0, (desktop.height() - outer.height()) / 2));
    }
    // Without a window manager a window never becomes active by itself.
    activateWindow();
}

void TForm::DoCreate() {
    if (OnCreate) Application->Guard([this] { OnCreate(this); });
}

namespace {

WORD VirtualKeyOf(const QKeyEvent* event) {
    const int key = event->key();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return 27;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Backspace:
            return 8;
        default:
            // Space, digits and capitals have the codes of their characters.
            return key >= 0x20 && key <= 0x5A ? static_cast<WORD>(key) : 0;
    }
}

TShiftState ShiftStateOf(const QKeyEvent* event) {
    const Qt::KeyboardModifiers m = event->modifiers();
    return (m & Qt::ShiftModifier ? ssShift : 0u) | (m & Qt::AltModifier ? ssAlt : 0u) |
           (m & Qt::ControlModifier ? ssCtrl : 0u);
}

}  // namespace

void TForm::keyPressEvent(QKeyEvent* event) {
    WORD key = VirtualKeyOf(event);
    if (key != 0 && OnKeyDown) {
        Application->Guard([&] { OnKeyDown(this, key, ShiftStateOf(event)); });
        if (key == 0) {  // the handler consumed it
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}
