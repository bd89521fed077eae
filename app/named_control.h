#pragma once
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <type_traits>

// Makes a control with its specified name as objectName (so tests and tools find it) and its
// caption: the text of a button or check box, the title of a frame.
template <typename T> T* makeNamed(QWidget* parent, const QString& name, const QString& caption = {}) {
    T* control = nullptr;
    if constexpr (std::is_constructible_v<T, QString, QWidget*>)
        control = new T(caption, parent);
    else
        control = new T(parent);
    control->setObjectName(name);
    return control;
}

// A named push button that focus alone never makes the window's default button (autoDefault off):
// Enter in these windows belongs to their grids and boxes, not to whichever button was last tabbed to.
inline QPushButton* makeNamedButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = makeNamed<QPushButton>(parent, name, caption);
    button->setAutoDefault(false);
    return button;
}
