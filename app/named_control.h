#pragma once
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
