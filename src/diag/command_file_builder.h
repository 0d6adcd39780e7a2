#pragma once

#include "seams/prompter.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace diag {

// What the "File Load" dialog holds when "Write" is pressed.
struct LoaderFields {
    bool useFile = false;    // chkInsertCmd_0 "File"
    bool useCommand = false; // chkInsertCmd_1 "Command"
    QString path;            // txtPath
    QString command;         // txtCMD_0
    std::array<QString, 3> start{QStringLiteral("1"), QStringLiteral("1"),
                                 QStringLiteral("1")}; // txtINDXStart
    std::array<QString, 3> end;                        // txtCMD_1..3
    std::array<QString, 3> step{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")}; // txtINDXStep
    QString data;                                                                               // txtCMD_4
    QString response;                                                                           // txtResponse
    QString timeOut = QStringLiteral("3000");                                                   // txtTimeOut

    // 1 File, 2 Command, 3 both, 0 none.
    int mode() const { return (useFile ? 1 : 0) + (useCommand ? 2 : 0); }
};

struct LoaderLine {
    QString line;  // sent as it stands
    QString label; // shown in the progress and in error texts
    bool operator==(const LoaderLine&) const = default;
};

struct LoaderBuild {
    std::vector<LoaderLine> lines;
    std::optional<Prompt> message; // shown when nothing could be built for a reason the operator can mend
    // A line would have carried a control character to the gateway: nothing is
    // built, message says which line, and the dialog stays for another file.
    bool refused = false;
};

// The send list of the command file loader (LoadCMDFile).
class CommandFileBuilder {
public:
    static constexpr int kMaxLines = 301;
    // Command files larger than this are not read.
    static constexpr qint64 kMaxFileBytes = 1 << 20;
    static constexpr int kDefaultTimeOutMs = 3000;

    // The whole file and the command fields are checked before anything is
    // built: one line holding a control character (NUL, CR, tab ...) refuses
    // the whole batch, as any value going to the gateway is refused.
    static LoaderBuild build(const LoaderFields& fields);

    // The time allowed per line: the field's value when it is a positive number, else 3000.
    static int timeOutMs(const QString& text);

    // The lines of a command file: ends at CR, CR LF or LF, a byte-order mark
    // dropped. Nothing for a file that is missing, not a regular file,
    // unreadable or too large.
    static std::optional<QStringList> readLines(const QString& path);

    // The ready-made templates of "Saved CMD".
    struct Template {
        QString name;
        QString command;
        std::array<QString, 3> end;
        std::array<QString, 3> start;
        std::array<QString, 3> step;
        QString data;
        QString response;
    };
    static const std::vector<Template>& templates();
    static void apply(const Template& t, LoaderFields& fields);
};

} // namespace diag
