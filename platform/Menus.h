// The main menu and its items.
#pragma once

#include "platform/Controls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <vector>

// A menu item. An item with sub-items is a drop-down menu whose OnClick fires
// when it opens; an item without is a command whose OnClick fires when it is
// chosen. Choosing a command does not change its check mark by itself.
class TMenuItem : public QObject {
public:
    TMenuItem(TComponent* Owner, const QString& caption);
    ~TMenuItem() override;

    QString Caption() const { return caption_; }
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_[index]; }

    // Runs OnClick as a click on the item does.
    void Click();

    TNotifyEvent OnClick;

    // The Qt objects that show the item: its action in the parent menu, and
    // for a drop-down item its menu.
    QAction* Action() const { return action_; }
    QMenu* Menu() const { return menu_; }

private:
    void MakeMenu();

    QString caption_;
    bool checked_ = false;
    QAction* action_;
    QMenu* menu_ = nullptr;
    std::vector<TMenuItem*> items_;
};

// The menu bar of a form: its top-level items.
class TMainMenu : public QObject {
public:
    explicit TMainMenu(TComponent* Owner);

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_[index]; }

    void AttachTo(QMenuBar* bar) const;

private:
    std::vector<TMenuItem*> items_;
};
