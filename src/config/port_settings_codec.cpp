/*
 * Decodes port-settings lines into the model's PortRecord. A_MOD answers overwrite every field,
 * while confirmed C_MOD commands change only the fields they carry. registerCodes wires both codes
 * to apply and captures the model by reference, so the model must outlive those handlers. apply
 * reads slave and module from field 0, updates that port in place, and throws LineAnalysisError
 * when the model holds no such port. WaveCom volume codes are turned back into slider positions,
 * mirroring MWriteSet's tables.
 */
#include "port_settings_codec.h"

#include "config/received_fields.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"

namespace portsettings {

namespace {

QString numberText(const QString& field) {
    return QString::number(leadingNumber(field));
}

// Intercall timer: the gateway counts 20 ms units, the console shows seconds.
QString relaxSeconds(const QString& field) {
    // A field of 25 units gives 25*20/1000 = 0.5 seconds, the inverse of the encoder's division by
    // 20.
    return QString::number(double(leadingNumber(field)) * 20.0 / 1000.0);
}

void applyVolumes(PortRecord& record, const ReceivedFields& f, bool isAnswer) {
    // Siemens records keep the number as sent, and an empty field leaves the stored volume
    // unchanged.
    if (record.makerFlag == QLatin1String("1")) {
        if (!f[5].isEmpty())
            record.txVolume = numberText(f[5]);
        if (!f[6].isEmpty())
            record.rxVolume = numberText(f[6]);
        return;
    }
    // An echo without volumes (the include box unticked) leaves the positions as they are.
    if (!isAnswer && f[5].isEmpty() && f[6].isEmpty())
        return;
    // A code with no slider position (-1) leaves the stored value unchanged.
    if (const int tx = wavecomTxPosition(leadingNumber(f[5])); tx >= 0)
        record.txVolume = QString::number(tx);
    if (const int rx = wavecomRxPosition(leadingNumber(f[6])); rx >= 0)
        record.rxVolume = QString::number(rx);
}

} // namespace

int wavecomTxPosition(long long code) {
    static constexpr long long codes[] = {250, 252, 254, 0, 2, 4, 6};
    for (int position = 0; position < 7; ++position)
        if (codes[position] == code)
            return position;
    return -1;
}

int wavecomRxPosition(long long code) {
    // Position 0 takes codes 96..111, each further position the 16 codes below.
    if (code < 0 || code > 111)
        return -1;
    // Code 99 gives 6 - 6 = 0 and code 9 gives 6 - 0 = 6; 112 and above are refused.
    return 6 - int(code / 16);
}

void apply(GatewayModel& model, const Message& message, bool isAnswer) {
    const ReceivedFields f(message.fields());
    const Indexes address = getIndexs(f[0]);
    const int slave = address[0];
    const int module = address[1];
    const bool stored = model.updatePort(slave, module, [&](PortRecord& r) {
        if (isAnswer) {
            // Answer field 1 equal to "2" marks Siemens (maker flag "1"). A value of "1" marks a
            // CDMA module, and anything else marks GSM.
            r.makerFlag = f[1] == QLatin1String("2") ? QStringLiteral("1") : QStringLiteral("0");
            r.moduleType = f[1] == QLatin1String("1") ? QStringLiteral("CDM") : QStringLiteral("GSM");
            r.cdmaNumber = f[2];
        }
        applyVolumes(r, f, isAnswer);
        // An echo changes only what it carries: an empty field was not written.
        if (isAnswer || !f[4].isEmpty()) {
            // One field feeds both the no-registration timer and the restore day, since the
            // encoder puts either value in it depending on the maker.
            r.noRegTimer = f[4];
            r.restoreDay = f[4];
        }
        const auto take = [isAnswer](QString& target, const QString& value, const QString& field) {
            if (isAnswer || !field.isEmpty())
                target = value;
        };
        // minDigits keeps the raw text, while the others are normalised through numberText or
        // relaxSeconds.
        take(r.minDigits, f[7], f[7]);
        take(r.maxDigits, numberText(f[8]), f[8]);
        take(r.interDigitPause, numberText(f[9]), f[9]);
        take(r.sendComplete, f[10], f[10]);
        take(r.relaxTime, relaxSeconds(f[11]), f[11]);
        take(r.audioBits, f[12], f[12]);
    });
    // Throwing ends the analysis of this line, and the model is left unchanged.
    if (!stored)
        throw LineAnalysisError("port address outside the gateway");
}

void registerCodes(ReplyDispatcher& dispatcher, GatewayModel& model) {
    dispatcher.registerCode(u"A_MOD", [&model](const Message& message) { apply(model, message, true); });
    dispatcher.registerCode(u"C_MOD", [&model](const Message& message) { apply(model, message, false); });
}

} // namespace portsettings
