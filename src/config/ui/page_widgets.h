#pragma once

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QString>
#include <QWidget>

// Helpers the configuration pages build their controls with: every control carries its documented
// name as its object name.
namespace pagewidgets {

template <class W> W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

template <class W> W* named(W* widget, const char* name) {
    return named(widget, QString::fromLatin1(name));
}

// A text box of at most maxLength characters (0: no limit).
inline QLineEdit* lineEdit(QWidget* parent, const QString& name, int maxLength = 0) {
    auto* edit = named(new QLineEdit(parent), name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// A text box that never takes a comma or a control character: either would break the command line
// its value goes into.
inline QLineEdit* safeField(QWidget* parent, const QString& name, int maxLength) {
    auto* edit = lineEdit(parent, name, maxLength);
    static const QRegularExpression safe(QStringLiteral("[^,\\x00-\\x1f\\x7f]*"));
    edit->setValidator(new QRegularExpressionValidator(safe, edit));
    return edit;
}

} // namespace pagewidgets
