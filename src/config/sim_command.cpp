/*
 * Builds "C_SIM" command lines from the SIM view's form, or the message to show when the form is
 * refused. A single-SIM write checks the time table including hour and minute ranges, then the
 * BCCH numbers, predial and PIN, and sends what the form holds. A group write checks only the time
 * format and BCCH, and sends each member's stored predial and PIN from its SimRecord. checkRows
 * fills empty time boxes in a copy of the rows, and every result carries that copy back.
 * fieldOfError maps a message to its control, using the row number in the text or else the rows
 * themselves.
 */
#include "sim_command.h"

#include "config/editor_fields.h"
#include "config/wire_line.h"
#include "model/gateway_model.h"

using editorfields::wholeNumberOrZero;

namespace simcommand {

namespace {

constexpr int kRows = 4;

const QString kFromFormat = QStringLiteral("ERROR: 'Time table limit from' must to be in the format: HH:MM ");
const QString kToFormat = QStringLiteral("ERROR: 'Time table limit to' must to be in the format: HH:MM ");
const QString kFromNumber =
    QStringLiteral("ERROR: 'Time table limit from' must to be Number in the format: HH:MM ");
const QString kToNumber =
    QStringLiteral("ERROR: 'Time table limit to' must to be Number in the format: HH:MM ");
const QString kBcchLock = QStringLiteral("ERROR: BCCH Lock must to be in the ranges: 0-124 OR 512-885 ");
const QString kBcchTimer = QStringLiteral("ERROR: BCCH Timer must to be in the ranges: 0-250 .");
const QString kOperatorId = QStringLiteral("ERROR: BCCH Operator ID must to be in the ranges: 0-999999 .");
const QString kPredial = QStringLiteral("ERROR: 'Predial' may not hold a comma or a control character.");
const QString kPin = QStringLiteral("ERROR: 'PIN Code' may not hold a comma or a control character.");
constexpr int kMaxPredial = 32;
const QString kPredialLength = QStringLiteral("ERROR: 'Predial' have to be at most 32 characters.");
const QString kPinDigits = QStringLiteral("ERROR: 'PIN Code' have to be 1 to 8 digits.");

// The ASCII test rejects non-Latin decimal digits, which QChar::isDigit accepts, before toInt
// reads the time.
bool twoDigits(QStringView text) {
    return text.size() == 2 && text[0].isDigit() && text[1].isDigit() && text[0].unicode() < 128 &&
           text[1].unicode() < 128;
}

// "HH:MM" with two digits on each side; the colon is checked first.
bool isTime(const QString& text) {
    // "09:30" passes; "9:30" fails on length and "09-30" fails on the colon.
    return text.size() == 5 && text.at(2) == QLatin1Char(':') && twoDigits(QStringView(text).first(2)) &&
           twoDigits(QStringView(text).sliced(3));
}

int hours(const QString& time) {
    return time.left(2).toInt();
}
int minutes(const QString& time) {
    return time.mid(3, 2).toInt();
}

// Fills empty boxes and checks every row in order; the first failure wins.
QString checkRows(std::array<SimTimeRow, 4>& rows, bool checkRanges) {
    for (int r = 0; r < kRows; ++r) {
        SimTimeRow& row = rows[std::size_t(r)];
        // Empty boxes mean the whole day, from 00:00 to 23:59, and the defaults are written into
        // the caller's copy of the rows.
        if (row.from.isEmpty())
            row.from = QStringLiteral("00:00");
        if (row.to.isEmpty())
            row.to = QStringLiteral("23:59");
    }
    for (int r = 0; r < kRows; ++r) {
        const SimTimeRow& row = rows[std::size_t(r)];
        // The colon test comes before the digit test, so "0930" gives kFromFormat while "ab:cd"
        // gives kFromNumber.
        if (!row.from.contains(QLatin1Char(':')))
            return kFromFormat;
        if (!row.to.contains(QLatin1Char(':')))
            return kToFormat;
        if (!isTime(row.from))
            return kFromNumber;
        if (!isTime(row.to))
            return kToNumber;
        // Group validation passes false and stops here; only single writes check hour and minute
        // ranges.
        if (!checkRanges)
            continue;
        const QString line = QString::number(r + 1);
        // Within a row, the To checks come before the From checks, so "25:00" to "26:00" reports
        // the To hour.
        if (hours(row.to) > 23)
            return QStringLiteral("ERROR: 'Time table limit To' (Line ") + line +
                   QStringLiteral(") , Hour not correct .");
        if (hours(row.from) > 23)
            return QStringLiteral("ERROR: 'Time table limit From' (Line ") + line +
                   QStringLiteral(") , Hour not correct .");
        if (minutes(row.to) > 59)
            return QStringLiteral("ERROR: 'Time table limit To' (Line ") + line +
                   QStringLiteral(") , Minutes not correct . ");
        if (minutes(row.from) > 59)
            return QStringLiteral("ERROR: 'Time table limit From' (Line ") + line +
                   QStringLiteral(") , Minutes not correct .");
    }
    return {};
}

QString checkBcch(const SimForm& form) {
    const auto lock = wholeNumberOrZero(form.bcchLock);
    // The lock must be in 0..124 or 512..885, so 300 fails.
    if (!lock || !((*lock >= 0 && *lock <= 124) || (*lock >= 512 && *lock <= 885)))
        return kBcchLock;
    const auto timer = wholeNumberOrZero(form.bcchTimer);
    if (!timer || *timer > 250)
        return kBcchTimer;
    const auto id = wholeNumberOrZero(form.operatorId);
    if (!id || *id > 999999)
        return kOperatorId;
    return {};
}

QStringList timeFields(const std::array<SimTimeRow, 4>& rows, bool included) {
    QStringList fields;
    for (const SimTimeRow& row : rows) {
        // Each row gives two fields, the packed time and the day mask, so four rows give eight
        // fields. An excluded table still sends eight empty fields, which keeps the later
        // positions fixed.
        if (included)
            fields << timeField(row.from, row.to) << QString::number(dayMask(row.days));
        else
            fields << QString() << QString();
    }
    return fields;
}

// Even a failure returns the filled rows along with the message.
SimCommandResult fail(const QString& error, const std::array<SimTimeRow, 4>& rows) {
    SimCommandResult result;
    result.error = error;
    result.rows = rows;
    return result;
}

SimCommandResult compose(const QString& key, const QStringList& fields,
                         const std::array<SimTimeRow, 4>& rows) {
    SimCommandResult result;
    // The base part gets its line and error from composeCommand, and the rows are attached
    // afterwards.
    static_cast<CommandResult&>(result) =
        composeCommand(QStringLiteral("C_SIM"), key.mid(3), fields, /*trailingSeparator=*/true);
    result.rows = rows;
    return result;
}

// An unchosen list is -1 and goes out as an empty field.
QString text(int index) {
    return index >= 0 ? QString::number(index) : QString();
}

} // namespace

QString timeField(const QString& from, const QString& to) {
    // Minutes come before hours on each side, so "08:30" and "17:45" give "30084517".
    return from.mid(3, 2) + from.left(2) + to.mid(3, 2) + to.left(2);
}

// Day d adds 64 >> d, so day 0 adds 64 and day 6 adds 1; all seven days give 127.
int dayMask(const std::array<bool, 7>& days) {
    int mask = 0;
    for (int d = 0; d < 7; ++d)
        if (days[std::size_t(d)])
            mask += 64 >> d;
    return mask;
}

SimCommandResult buildSingleSimCommand(const QString& key, const SimForm& form) {
    const auto& in = form.include;
    std::array<SimTimeRow, 4> rows = form.rows;
    if (in[SimForm::TimeTable])
        if (const QString error = checkRows(rows, true); !error.isEmpty())
            return fail(error, rows);
    if (in[SimForm::Bcch])
        if (const QString error = checkBcch(form); !error.isEmpty())
            return fail(error, rows);
    // The comma and control-character check comes before the length checks, so text failing both
    // gets this message.
    if (in[SimForm::Predial] && !editorfields::isFieldSafe(form.predial))
        return fail(kPredial, rows);
    if (in[SimForm::Pin] && !editorfields::isFieldSafe(form.pin))
        return fail(kPin, rows);
    // The boxes take what is typed; what their captions promise is checked here.
    if (in[SimForm::Predial] && form.predial.size() > kMaxPredial)
        return fail(kPredialLength, rows);
    // A blank PIN is allowed. Otherwise it must be at most 8 characters, a whole number, and free
    // of surrounding spaces, so " 1234" is refused.
    if (in[SimForm::Pin] && !form.pin.trimmed().isEmpty() &&
        (form.pin.size() > 8 || !editorfields::wholeNumber(form.pin) || form.pin.trimmed() != form.pin))
        return fail(kPinDigits, rows);

    const auto blankAsSpace = [](const QString& value) {
        // A blank included value goes out as one space, unlike an excluded field, which goes out
        // empty.
        return value.trimmed().isEmpty() ? QStringLiteral(" ") : value;
    };
    // An empty call-minutes box sends "59999".
    const QString callMinutes = form.callMinutes.isEmpty() ? QStringLiteral("59999") : form.callMinutes;
    const bool bcch = in[SimForm::Bcch];
    // An included but empty BCCH lock sends "0".
    QStringList fields{
        in[SimForm::Predial] ? blankAsSpace(form.predial) : QString(),
        in[SimForm::Pin] ? blankAsSpace(form.pin) : QString(),
        QString(),
        in[SimForm::CallerId] ? text(form.callerId) : QString(),
        callMinutes,
        QString(),
        bcch ? (form.bcchLock.trimmed().isEmpty() ? QStringLiteral("0") : form.bcchLock.trimmed())
             : QString(),
        bcch ? text(form.rssiIndex) : QString(),
        bcch ? form.bcchTimer.trimmed() : QString(),
        bcch ? form.operatorId.trimmed() : QString()};
    // A final "0" follows the eight time-table fields.
    fields << timeFields(rows, in[SimForm::TimeTable]) << QStringLiteral("0");
    return compose(key, fields, rows);
}

// Time-table messages carry a row number only when they come from the range checks.
QString fieldOfError(const QString& error, const std::array<SimTimeRow, 4>& rows) {
    if (error == kBcchLock)
        return QStringLiteral("txtCelLock");
    if (error == kBcchTimer)
        return QStringLiteral("txtBcchTimer");
    if (error == kOperatorId)
        return QStringLiteral("txtBcchNetID");
    if (error == kPredial || error == kPredialLength)
        return QStringLiteral("txtPhoneNum");
    if (error == kPin || error == kPinDigits)
        return QStringLiteral("txtPIN");
    const bool from =
        error.contains(QLatin1String("limit from")) || error.contains(QLatin1String("limit From"));
    const bool to = error.contains(QLatin1String("limit to")) || error.contains(QLatin1String("limit To"));
    if (!from && !to)
        return {};
    const QString box = from ? QStringLiteral("txtTimeIntFrom_%1") : QStringLiteral("txtTimeIntTo_%1");
    // "(Line n)" names the row; a format message is about the first row whose box is not HH:MM.
    const qsizetype line = error.indexOf(QLatin1String("(Line "));
    if (line >= 0)
        return box.arg(error.mid(line + 6, 1).toInt() - 1);
    // A format message names no row, so the first row whose box fails isTime is marked. The rows
    // passed in should be the filled rows the result returned.
    for (int r = 0; r < kRows; ++r) {
        const SimTimeRow& row = rows[std::size_t(r)];
        if (!isTime(from ? row.from : row.to))
            return box.arg(r);
    }
    return {};
}

SimCommandResult validateGroupSimForm(const SimForm& form) {
    std::array<SimTimeRow, 4> rows = form.rows;
    if (form.include[SimForm::TimeTable])
        if (const QString error = checkRows(rows, false); !error.isEmpty())
            return fail(error, rows);
    if (form.include[SimForm::Bcch])
        if (const QString error = checkBcch(form); !error.isEmpty())
            return fail(error, rows);
    // A passing form comes back with an empty error and the filled rows.
    return fail({}, rows);
}

SimCommandResult buildGroupSimCommand(const GatewayModel& model, const QString& key, const SimForm& form) {
    const auto digit = [&key](int i) { return i < key.size() ? key.at(i).digitValue() : -1; };
    const SimRecord* record = model.sim(digit(3), digit(4), digit(5));
    // A key that names no stored SIM, or is not six characters long, returns "OK" as its line with
    // no error instead of a command.
    if (!record || key.size() != 6) {
        SimCommandResult ok;
        ok.line = QStringLiteral("OK");
        ok.rows = form.rows;
        return ok;
    }
    const auto& in = form.include;
    std::array<SimTimeRow, 4> rows = form.rows;
    if (in[SimForm::TimeTable])
        if (const QString error = checkRows(rows, false); !error.isEmpty())
            return fail(error, rows);
    if (in[SimForm::Bcch])
        if (const QString error = checkBcch(form); !error.isEmpty())
            return fail(error, rows);
    const bool bcch = in[SimForm::Bcch];
    // Predial and PIN come from the member's stored record, not the form, so each SIM keeps its
    // own values. Call minutes are sent trimmed even when empty, with no "59999" default.
    QStringList fields{in[SimForm::Predial] ? record->predial : QString(),
                       in[SimForm::Pin] ? record->pin : QString(),
                       QString(),
                       in[SimForm::CallerId] ? text(form.callerId) : QString(),
                       form.callMinutes.trimmed(),
                       QString(),
                       bcch ? form.bcchLock.trimmed() : QString(),
                       bcch ? text(form.rssiIndex) : QString(),
                       bcch ? form.bcchTimer.trimmed() : QString(),
                       bcch ? form.operatorId.trimmed() : QString()};
    fields << timeFields(rows, in[SimForm::TimeTable]) << QStringLiteral("0");
    return compose(key, fields, rows);
}

} // namespace simcommand
