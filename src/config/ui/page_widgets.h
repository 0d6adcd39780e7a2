#pragma once

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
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

// A text box for a value that goes into a command line. It takes whatever is
// typed or pasted, so nothing is ever cut or dropped without a word; the
// write checks the value against its caption (length, range, a comma or a
// control character) and refuses it with a message naming the field.
inline QLineEdit* safeField(QWidget* parent, const QString& name, int maxLength) {
    Q_UNUSED(maxLength); // the write checks the length and says so
    return lineEdit(parent, name);
}

// A control whose value a write refused: it takes the focus and a red frame,
// which goes at its next edit (or when it is marked again).
inline void markRefused(QWidget* control, int row = -1, int column = -1) {
    if (!control)
        return;
    if (!control->property("refused").toBool()) {
        control->setProperty("styleBeforeRefused", control->styleSheet());
        control->setProperty("refused", true);
        QString style = control->styleSheet();
        if (!style.isEmpty() && !style.trimmed().endsWith(QLatin1Char(';')))
            style += QLatin1Char(';');
        control->setStyleSheet(style + QStringLiteral("border: 2px solid #d00000;"));
    }
    const auto unmark = [control] {
        if (!control->property("refused").toBool())
            return;
        control->setProperty("refused", false);
        control->setStyleSheet(control->property("styleBeforeRefused").toString());
    };
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        if (!edit->property("refusedWatched").toBool()) {
            edit->setProperty("refusedWatched", true);
            QObject::connect(edit, &QLineEdit::textEdited, edit, unmark);
        }
    }
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        if (!box->property("refusedWatched").toBool()) {
            box->setProperty("refusedWatched", true);
            QObject::connect(box, &QComboBox::activated, box, unmark);
        }
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(control); view && view->model() && row >= 0) {
        view->setCurrentIndex(view->model()->index(row, column));
        if (!view->property("refusedWatched").toBool()) {
            view->setProperty("refusedWatched", true);
            QObject::connect(view->model(), &QAbstractItemModel::dataChanged, view, unmark);
        }
    }
    control->setFocus(Qt::OtherFocusReason);
}

} // namespace pagewidgets
