/*
 * Turns the port view's form into one command line for a single port, or into the validation
 * message to show instead. buildPortCommand takes the slave and module digits from the key and
 * looks up the port record. The record's maker flag picks Siemens or WaveCom encodings. The
 * function may run validatePortForm, then hands the ordered fields to composeCommand. fieldOfError
 * maps each fixed message back to the control it concerns, so messages are matched by exact text
 * against the constants here.
 */
#include "port_command.h"

#include "config/editor_fields.h"
#include "config/wire_line.h"
#include "model/gateway_model.h"

#include <QStringList>
#include <cmath>

using editorfields::wholeNumber;
using editorfields::wholeNumberOrZero;

namespace MWriteSet {

namespace {

// These texts are both what the operator sees and what fieldOfError compares by equality, so
// editing one changes both.
const QString kMaxNotBigger = QStringLiteral("ERROR: Max Digit have to be bigger then Min Digit");
const QString kMinDigit = QStringLiteral("ERROR: Min Digit");
const QString kMaxDigit = QStringLiteral("ERROR: Max Digit");
const QString kPause = QStringLiteral("ERROR: Int Dig Pause");
const QString kRelax = QStringLiteral("ERROR: Relax Time have to be less than 5 seconds");
const QString kNoReg =
    QStringLiteral("ERROR: 'No REG Timer' have to be number between (60-255) or 0 for disable");

// Fails on text that is not a whole number as well as on a value outside low..high inclusive.
bool inRange(const QString& text, long long low, long long high) {
    const auto value = wholeNumber(text);
    return value && *value >= low && *value <= high;
}

// Seconds as the list offers them ("0.5" .. "5"); nothing for any other text.
std::optional<double> seconds(const QString& text) {
    // Negative, infinite or NaN values are refused; "2.5" gives 2.5.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// A maker flag of "1" marks a Siemens module; portsettings::apply sets it to "1" when an answer's
// field 1 is "2".
bool isSiemens(const PortRecord& record) {
    return record.makerFlag == QLatin1String("1");
}

} // namespace

QString wavecomTxCode(int position) {
    static const char* const codes[] = {"250", "252", "254", "0", "2", "4", "6"};
    return position >= 0 && position < 7 ? QString::fromLatin1(codes[position]) : QString();
}

// Position 0 sends "99"; the reading side maps 99 back to 6 - 99/16 = 0.
QString wavecomRxCode(int position) {
    static const char* const codes[] = {"99", "83", "67", "51", "35", "19", "9"};
    return position >= 0 && position < 7 ? QString::fromLatin1(codes[position]) : QString();
}

// Any message not produced by validatePortForm or the no-registration check maps to no control.
QString fieldOfError(const QString& error) {
    if (error == kMinDigit)
        return QStringLiteral("TxtMinDigits");
    if (error == kMaxDigit || error == kMaxNotBigger)
        return QStringLiteral("TxtMaxDigits");
    if (error == kPause)
        return QStringLiteral("TxtIntDigPause");
    if (error == kRelax)
        return QStringLiteral("cmbRelaxTime");
    if (error == kNoReg)
        return QStringLiteral("txtNoRegTimer");
    return {};
}

QString validatePortForm(const PortForm& form) {
    const auto& in = form.include;
    // This comparison runs first, and only when Max is included. For example, min "7" and max "7"
    // gives kMaxNotBigger before any range check. When either text fails to parse, the comparison
    // is skipped.
    if (in[PortForm::MaxDigits]) {
        // A text that is no whole number is refused by its own check below.
        const auto min = wholeNumberOrZero(form.minDigits);
        const auto max = wholeNumberOrZero(form.maxDigits);
        // Equal values also fail, because max must be strictly greater than min.
        if (min && max && *max <= *min)
            return kMaxNotBigger;
    }
    if (in[PortForm::MinDigits] && !inRange(form.minDigits, 2, 7))
        return kMinDigit;
    if (in[PortForm::MaxDigits] && !inRange(form.maxDigits, 5, 32))
        return kMaxDigit;
    if (in[PortForm::Pause] && !inRange(form.pause, 1, 200))
        return kPause;
    if (in[PortForm::RelaxTime]) {
        // An empty relax time counts as 0 seconds and passes; unparsable text or more than 5
        // seconds fails.
        const auto relax = seconds(form.relaxTime.isEmpty() ? QStringLiteral("0") : form.relaxTime);
        if (!relax || *relax > 5)
            return kRelax;
    }
    return {};
}

CommandResult buildPortCommand(const GatewayModel& model, const QString& key, const PortForm& form,
                               bool validate, bool singleCdma) {
    const auto& in = form.include;
    // Key characters 3 and 4 are the slave and module digits, so "MOD12" gives slave 1 and module
    // 2. A key too short for a digit gives -1 in its place.
    const int slave = key.size() > 3 ? key.at(3).digitValue() : -1;
    const int module = key.size() > 4 ? key.at(4).digitValue() : -1;
    const PortRecord* record = model.port(slave, module);
    // With no record, both the line and the error are empty, which callers tell apart from a
    // validation failure.
    if (!record)
        return {};
    const bool siemens = isSiemens(*record);

    // For WaveCom modules this field carries the day-restore text back. Siemens modules use it for
    // the no-registration timer, and send it only when that box is included.
    QString noReg = form.dayRestore;
    if (siemens) {
        noReg.clear();
        if (in[PortForm::NoRegTimer]) {
            noReg = form.noRegTimer.trimmed();
            const auto value = wholeNumberOrZero(noReg);
            // Only 0 (disable) or 60..255 is accepted, so "30" is refused. This check runs even
            // when validate is false.
            if (!value || !(*value == 0 || (*value >= 60 && *value <= 255)))
                return {{}, kNoReg};
        }
    }

    // key.right(2) keeps the slave and module digits, so "CDM12" becomes "MOD12".
    const QString portAddress = QStringLiteral("MOD") + key.right(2);
    QString address = portAddress;
    QString kind, tx, rx, audio;
    if (singleCdma || key.contains(QLatin1String("MOD"))) {
        address = key.contains(QLatin1String("MOD")) ? key : portAddress;
        // Audio bits are comfort tone plus twice the inverted audio mode. Comfort tone 1 with mode
        // 0 gives 1 + 2*1 = 3; with mode 1 it gives 1 + 0 = 1.
        if (in[PortForm::AudioBits] && siemens && key.contains(QLatin1String("MOD")) &&
            form.comfortTone >= 0 && form.audioMode >= 0)
            audio = QString::number(form.comfortTone + 2 * (1 - form.audioMode));
        if (in[PortForm::Volumes]) {
            if (siemens) {
                // Siemens sliders run inverted: position 0 sends "4" and position 4 sends "0".
                tx = QString::number(4 - form.txSiemens);
                rx = QString::number(4 - form.rxSiemens);
            } else {
                tx = wavecomTxCode(form.txPosition);
                rx = wavecomRxCode(form.rxPosition);
            }
        }
    }

    // Validation runs after the no-registration check, so that error wins when both apply.
    if (validate) {
        if (const QString error = validatePortForm(form); !error.isEmpty())
            return {{}, error};
    }

    QString relax;
    if (in[PortForm::RelaxTime] && !form.relaxTime.trimmed().isEmpty()) {
        const double value = seconds(form.relaxTime).value_or(0);
        // Seconds become 20 ms units: 0.5 s gives 500 ms and 500/20 = 25. Integer division drops
        // the remainder, so 0.51 s also gives 25.
        relax = QString::number(std::llround(value * 1000.0) / 20);
    }
    // A CDMA write is addressed in the MOD form and marks field 1 with "1".
    if (singleCdma) {
        address = portAddress;
        kind = QStringLiteral("1");
    }
    // A value whose include box is unticked goes out empty, which portsettings::apply reads back
    // as not written.
    const auto sent = [&in](PortForm::Include box, const QString& value) {
        return in[box] ? value.trimmed() : QString();
    };
    const QString sendComplete =
        in[PortForm::SendComplete] && form.sendComplete >= 0 ? QString::number(form.sendComplete) : QString();

    // "C_" plus the address's first three characters forms the code, and the remaining digits
    // address the port. Reordering this list changes which value lands in which field of the line.
    return composeCommand(QStringLiteral("C_") + address.left(3), address.mid(3),
                          {kind,
                           {},
                           {},
                           noReg,
                           tx,
                           rx,
                           sent(PortForm::MinDigits, form.minDigits),
                           sent(PortForm::MaxDigits, form.maxDigits),
                           sent(PortForm::Pause, form.pause),
                           sendComplete,
                           relax,
                           audio},
                          /*trailingSeparator=*/false);
}

} // namespace MWriteSet
