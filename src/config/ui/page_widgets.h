#pragma once

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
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

// The include boxes ("chkIncGrp...") in column 0 of a grid name the field of their
// row in their caption and tip: the field goes into a write to a group only when ticked.
inline void captionIncludeBoxes(QGridLayout* grid) {
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem* boxItem = grid->itemAtPosition(row, 0);
        QLayoutItem* labelItem = grid->itemAtPosition(row, 1);
        auto* box = boxItem ? qobject_cast<QCheckBox*>(boxItem->widget()) : nullptr;
        auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        if (!box || !label || !box->objectName().startsWith(QLatin1String("chkIncGrp")))
            continue;
        const QString field = label->text().trimmed();
        box->setAccessibleName(QStringLiteral("Include ") + field);
        box->setToolTip(QStringLiteral("Include to write group: ") + field +
                        QStringLiteral(" is written to every port or SIM of the group only when ticked"));
    }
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
