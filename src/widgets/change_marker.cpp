/*
 * Keeps a reference value as text for each control and shows whether the control's current value
 * differs from it. All four supported widget kinds are read and written through shownValue and
 * showValue, so references, snapshots and comparisons share one text form. A watched control's
 * change signal calls update, which works out the mark again and changes font or background only
 * when the drawn state disagrees.
 */
#include "change_marker.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>

// Each control is connected once. A second call, a null pointer or an unsupported kind adds
// nothing. Buttons report through toggled, which only checkable buttons emit.
void ChangeMarker::watch(QWidget* control) {
    if (!control || m_watched.contains(control))
        return;
    const auto changed = [this, control] { update(control); };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        connect(edit, &QLineEdit::textChanged, this, changed);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        connect(slider, &QAbstractSlider::valueChanged, this, changed);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::toggled, this, changed);
    else
        return;
    m_watched << control;
    // References are keyed by raw pointer, so the entry is dropped when the control goes. The
    // QPointer in the watch list then turns null and is skipped.
    connect(control, &QObject::destroyed, this, [this, control] { m_references.remove(control); });
}

QString ChangeMarker::shownValue(const QWidget* control) {
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    // A combo box with no current item gives "-1".
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return QString::number(combo->currentIndex());
    if (auto* slider = qobject_cast<const QAbstractSlider*>(control))
        return QString::number(slider->value());
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

// Text that is not a number sets index or position 0, and any text but "1" unchecks a button.
// Setting fires the control's change signal, so a watched control is marked again.
void ChangeMarker::showValue(QWidget* control, const QString& value) {
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(value);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setCurrentIndex(value.toInt());
    else if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        slider->setValue(value.toInt());
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setChecked(value == u"1");
}

void ChangeMarker::rebase(const std::function<void()>& show) {
    QList<std::pair<QPointer<QWidget>, QString>> shown;
    for (const QPointer<QWidget>& control : std::as_const(m_watched))
        if (control)
            shown.append({control, shownValue(control)});
    // Putting values back emits change signals, so each restored control is compared with its new
    // reference. Reference 5, operator typed 7, gateway now 6: show sets 6 as reference, 7 comes
    // back and is marked.
    show();
    for (const auto& [control, value] : std::as_const(shown))
        if (control && shownValue(control) != value)
            showValue(control, value);
}

// Without a value the current one becomes the reference, so the control is left unmarked.
void ChangeMarker::setReference(QWidget* control, std::optional<QString> value) {
    if (!control)
        return;
    m_references.insert(control, value ? *value : shownValue(control));
    update(control);
}

void ChangeMarker::clearReference(QWidget* control) {
    m_references.remove(control);
    update(control);
}

void ChangeMarker::clearAll() {
    m_references.clear();
    for (const QPointer<QWidget>& control : std::as_const(m_watched))
        if (control)
            update(control);
}

bool ChangeMarker::isMarked(const QWidget* control) const {
    const auto it = m_references.constFind(control);
    return it != m_references.cend() && *it != shownValue(control);
}

namespace {
// Whether the control shows a text that bold type makes stand out.
bool showsText(const QWidget* control) {
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return !button->text().isEmpty();
    return !qobject_cast<const QAbstractSlider*>(control);
}
} // namespace

bool ChangeMarker::looksMarked(const QWidget* control) {
    return showsText(control) ? control->font().bold() : control->autoFillBackground();
}

void ChangeMarker::update(QWidget* control) {
    const bool marked = isMarked(control);
    // Font and palette are touched only when the drawn state disagrees with the wanted one.
    if (looksMarked(control) == marked)
        return;
    if (showsText(control)) {
        QFont font = control->font();
        font.setBold(marked);
        control->setFont(font);
        return;
    }
    // A slider or a box without a caption has no text to embolden: its background is tinted instead.
    if (marked) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, QColor(255, 236, 150));
        control->setPalette(palette);
    }
    // Unmarking only turns fill off; the tint stays in the palette unused.
    control->setAutoFillBackground(marked);
}
