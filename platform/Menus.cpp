#include "platform/Menus.h"

#include "platform/Application.h"

TMenuItem::TMenuItem(TComponent* Owner, const QString& caption)
    : QObject(Owner), caption_(caption), action_(new QAction(caption, this)) {
    connect(action_, &QAction::triggered, this, [this] {
        // Qt flips a checkable action's mark on its own; the item's mark
        // changes only when a handler sets it.
        action_->setChecked(checked_);
        Click();
    });
}

// A drop-down menu has no parent widget to take it along.
TMenuItem::~TMenuItem() { delete menu_; }

void TMenuItem::SetChecked(bool checked) {
    checked_ = checked;
    // Only a checked item is checkable, so that unchecked items show no box.
    action_->setCheckable(checked);
    action_->setChecked(checked);
}

void TMenuItem::Add(TMenuItem* item) {
    if (!menu_) MakeMenu();
    items_.push_back(item);
    menu_->addAction(item->Action());
}

void TMenuItem::MakeMenu() {
    menu_ = new QMenu(caption_);
    action_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, [this] { Click(); });
}

void TMenuItem::Click() {
    if (OnClick) Application->Guard([this] { OnClick(this); });
}

TMainMenu::TMainMenu(TComponent* Owner) : QObject(Owner) {}

void TMainMenu::Add(TMenuItem* item) { items_.push_back(item); }

void TMainMenu::AttachTo(QMenuBar* bar) const {
    for (TMenuItem* item : items_) bar->addAction(item->Action());
}
