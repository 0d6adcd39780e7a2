#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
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
    // Whether the control is drawn as marked: bold text, or a tinted background where it has no text.
    static bool looksMarked(const QWidget* control);
    // The value a control shows, in the terms setReference takes, and the reverse.
    static QString shownValue(const QWidget* control);
    static void showValue(QWidget* control, const QString& value);

    // Takes new references through `show` (which fills the controls from the
    // gateway's values and takes them as references), then puts back what the
    // watched controls showed before: a confirmed write or a changed record
    // updates the marks without losing what the operator has not written yet.
    void rebase(const std::function<void()>& show);

private:
    void update(QWidget* control);

    QHash<const QWidget*, QString> m_references;
    QList<QPointer<QWidget>> m_watched;
};
