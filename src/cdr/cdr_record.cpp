/*
 * Defines the two fixed sixteen-entry lists for a call record: the column names of table CDR and
 * the header texts of the calls list. Both are in the order of CdrRecord::Column, so an enum value
 * indexes both lists.
 */
#include "cdr_record.h"

const std::array<QString, CdrRecord::kColumns>& CdrRecord::columnNames() {
    // Built once, on the first call, as a function-local static. The order must follow
    // CdrRecord::Column, because record values and these names are matched by position.
    static const std::array<QString, kColumns> names{QStringLiteral("port"),
                                                     QStringLiteral("sim"),
                                                     QStringLiteral("Direction"),
                                                     QStringLiteral("TypeOfCall"),
                                                     QStringLiteral("SimID"),
                                                     QStringLiteral("Dialed_CLI"),
                                                     QStringLiteral("Calling_Redirect"),
                                                     QStringLiteral("OriginateTime"),
                                                     QStringLiteral("AnswerTime"),
                                                     QStringLiteral("DisconnectTime"),
                                                     QStringLiteral("Duration"),
                                                     QStringLiteral("ClearCause"),
                                                     QStringLiteral("ReleaseCause"),
                                                     QStringLiteral("RSSI"),
                                                     QStringLiteral("BCCH"),
                                                     QStringLiteral("OperatorID")};
    // The reference stays valid for the life of the program, since it points at the static.
    return names;
}

const std::array<QString, CdrRecord::kColumns>& CdrRecord::headers() {
    static const std::array<QString, kColumns> texts{QStringLiteral("Port"),
                                                     QStringLiteral("Sim"),
                                                     QStringLiteral("Direction"),
                                                     QStringLiteral("Type of call"),
                                                     QStringLiteral("Sim ID"),
                                                     QStringLiteral("Dialed \\ CLI number"),
                                                     QStringLiteral("Calling \\ Redirect number"),
                                                     QStringLiteral("Originate Time"),
                                                     QStringLiteral("AnswerTime"),
                                                     QStringLiteral("Disconnect Time"),
                                                     QStringLiteral("Duration"),
                                                     QStringLiteral("Clear Cause"),
                                                     QStringLiteral("Release Cause"),
                                                     QStringLiteral("RSSI"),
                                                     QStringLiteral("BCCH"),
                                                     QStringLiteral("Operator ID")};
    // Like columnNames, this is a static that lives as long as the program, built on the first
    // call.
    return texts;
}
