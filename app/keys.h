#pragma once
// Keys for the people who work without the mouse. Captions stay as they are (no '&' marks): a key
// is a shortcut of the window that presses its button, and the button's tooltip (or the menu, for
// a menu item) shows it.

#include <QKeySequence>
#include <QList>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QShortcut;
class QWidget;

// The keys press the button (while it is visible and enabled): anywhere in its window, or with
// scope, only while the focus is in that widget (Enter in a grid). The tooltip names the keys.
// "Alt+<Cyrillic letter>" also answers on the same key under the Latin keyboard layout.
void pressOnKeys(QAbstractButton* button, const QList<QKeySequence>& keys, QWidget* scope = nullptr);
// The button answers to keys that act elsewhere (the dialog's Esc, a menu item's key): the tooltip
// shows them, and the button gets no other key.
void showKeysOf(QAbstractButton* button, const QList<QKeySequence>& keys);
// The same as pressOnKeys for a menu item: the menu shows the first key.
void triggerOnKeys(QAction* action, const QList<QKeySequence>& keys);

// Gives each button of the window that has no key yet Alt and a letter of its caption that no
// other control of the window answers to (first letters of the words first).
void giveButtonsKeys(QWidget* window);

// Tab and Shift+Tab leave the grid for the window's next control instead of walking its cells
// (the arrows walk the cells).
void tabLeavesGrid(QAbstractItemView* grid);

// The key of the same place under the Latin layout of a Russian keyboard ("Alt+Д" -> "Alt+L");
// empty when the key has no Cyrillic letter.
QKeySequence latinTwin(const QKeySequence& key);
