#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class QWidget;

// Marks a control in bold while the value it shows differs from the value the
// gateway reported, so the operator sees what a write will change before
// pressing it. A control without a reference value is never marked.
class ChangeMarker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Watches a QLineEdit (text), QComboBox (list index), QAbstractSlider (position)
    // or QAbstractButton (checked state); other widgets are ignored.
    void watch(QWidget* control);
    // The gateway's value in the control's own terms: the text, the index, the
    // position or "1"/"0". Takes the control's current value when none is given.
    void setReference(QWidget* control, std::optional<QString> value = std::nullopt);
    void clearReference(QWidget* control);
    void clearAll();

    bool isMarked(const QWidget* control) const;
    // The value a control shows, in the terms setReference takes.
    static QString shownValue(const QWidget* control);

private:
    void update(QWidget* control);

    QHash<const QWidget*, QString> m_references;
    QList<QPointer<QWidget>> m_watched;
};
