/*
 * Sets up ports and a console groups file for the simulated gateway. A maker name from the command
 * line is parsed into ModuleMaker, which setModuleMaker turns into a port's module kind, CDMA
 * number, volume codes, registration timer and audio bits. sampleGroupsFile builds fixed-width
 * Latin-1 records for a group, each port and each SIM, and writeSampleGroupsFile saves them under
 * a name derived from the ESN.
 */
#include "module_setup.h"

#include <QDir>
#include <QSaveFile>

namespace gwsim {

// Case and surrounding spaces are ignored, so " WaveCom " is accepted; on an unknown name *maker
// is left unchanged.
bool parseModuleMaker(const QString& name, ModuleMaker* maker) {
    const QString n = name.trimmed().toLower();
    if (n == u"siemens")
        *maker = ModuleMaker::Siemens;
    else if (n == u"wavecom")
        *maker = ModuleMaker::WaveCom;
    else if (n == u"cdma")
        *maker = ModuleMaker::Cdma;
    else
        return false;
    return true;
}

// Every branch sets all six fields, and the GSM makers clear the CDMA number, so a port switched
// from CDMA keeps no stale number.
void setModuleMaker(GatewayPort& port, ModuleMaker maker) {
    PortSettings& s = port.settings;
    switch (maker) {
    case ModuleMaker::Siemens:
        s.moduleKind = QStringLiteral("2");
        s.cdmaNumber.clear();
        s.txCode = QStringLiteral("3"); // Siemens codes are volume steps 0..4
        s.rxCode = QStringLiteral("2");
        s.noRegTimer = QStringLiteral("120");
        s.audioBits = QStringLiteral("2");
        break;
    case ModuleMaker::WaveCom:
        s.moduleKind = QStringLiteral("0");
        s.cdmaNumber.clear();
        s.txCode = QStringLiteral("254");
        s.rxCode = QStringLiteral("35");
        s.noRegTimer = QStringLiteral("0");
        s.audioBits = QStringLiteral("0");
        break;
    case ModuleMaker::Cdma:
        s.moduleKind = QStringLiteral("1");
        s.cdmaNumber = QStringLiteral("0501234567");
        s.txCode = QStringLiteral("0");
        s.rxCode = QStringLiteral("51");
        s.noRegTimer = QStringLiteral("0");
        s.audioBits = QStringLiteral("0");
        break;
    }
}

namespace {

// kind 4, group 2, key 8, caption 15, parent 8: each left-aligned, space padded.
QByteArray record(const char* kind, const char* group, const QString& key, const QString& caption,
                  const QString& parent) {
    // Truncates first, then pads with spaces: a caption "Group 1" becomes those 7 characters and 8
    // spaces. The widths add up to 37 bytes per record.
    const auto field = [](const QString& text, int width) {
        return text.toLatin1().left(width).leftJustified(width, ' ');
    };
    return field(QString::fromLatin1(kind), 4) + field(QString::fromLatin1(group), 2) + field(key, 8) +
           field(caption, 15) + field(parent, 8);
}

} // namespace

// One group record, then for each port a GSM record keyed "MOD1<port>" with parent "PRT01",
// followed by its SIM records keyed like "SIM112" whose parent is that port's key.
QByteArray sampleGroupsFile() {
    QByteArray bytes = record("GRP", "01", QStringLiteral("GRP01"), QStringLiteral("Group 1"), {});
    for (int module = 1; module <= GatewayState::kPorts; ++module) {
        const QString port = QStringLiteral("MOD1%1").arg(module);
        bytes += record("GSM", "", port, QStringLiteral("Port %1").arg(module), QStringLiteral("PRT01"));
        for (int sim = 1; sim <= GatewayState::kSims; ++sim)
            bytes += record("SIM", "", QStringLiteral("SIM1%1%2").arg(module).arg(sim),
                            QStringLiteral("SIM %1").arg(sim), port);
    }
    return bytes;
}

QString writeSampleGroupsFile(const QString& folder, const QString& esn, QString* error) {
    // Allows only ASCII letters and digits, so the ESN cannot add a path separator or any other
    // character to the file name.
    for (const QChar c : esn) {
        if (!c.isLetterOrNumber() || c.unicode() > 127) {
            *error = QStringLiteral("the ESN cannot name a file");
            return {};
        }
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create ") + folder;
        return {};
    }
    const QString path = QDir(folder).filePath(QStringLiteral("groups") + esn + QStringLiteral(".dat"));
    // QSaveFile writes to a temporary file and replaces the target only when commit() succeeds, so
    // a failed write leaves any earlier file in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(sampleGroupsFile()) < 0 || !file.commit()) {
        *error = file.errorString();
        return {};
    }
    return path;
}

} // namespace gwsim
