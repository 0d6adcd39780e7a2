/*
 * Builds the list of lines the command file loader sends, along with a label for each, from the
 * dialog's fields. build reads the file through readLines and refuses the whole batch when any
 * sendable file line or typed field holds a control character. It then picks a path by mode: file
 * lines alone, counted commands from up to three index columns, or counted commands each followed
 * by the next file line. column turns each Start/End/Step triple into a Column, and each label
 * shows its line through gatewayline::masked. templates and apply fill the fields from fixed
 * presets.
 */
#include "command_file_builder.h"

#include "link/gateway_line.h"
#include "link/text_lines.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace diag {
namespace {

// One index column: prefix, values, suffix.
struct Column {
    QString prefix;
    QString suffix;
    long long start = 0;
    long long end = 0;
    long long step = 1;

    // How many values the column counts through.
    long long count() const {
        // Counts in the step's direction. For example, start 1, end 4, step 2 gives (4-1)/2+1 = 2
        // values (1, 3). Start 5, end 1, step -2 gives 3 values (5, 3, 1). A step pointing away
        // from end gives 0.
        if (step > 0)
            return end >= start ? (end - start) / step + 1 : 0;
        return start >= end ? (start - end) / -step + 1 : 0;
    }
    // Prefix "A", value 3 and no suffix give "A3".
    QString text(long long value) const { return prefix + QString::number(value) + suffix; }
};

// A label carries its line to the status bar, the failure messages and the write journal's caption:
// the SIM PIN is masked there as everywhere a line is shown.
QString shown(const QString& line) {
    return gatewayline::masked(line);
}

bool isDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// A whole number with an optional sign, nothing else.
std::optional<long long> wholeNumber(QStringView text) {
    text = text.trimmed();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // Surrounding blanks are trimmed first; a value beyond a billion either way is refused like
    // text that is not a number.
    if (!ok || value < -1'000'000'000LL || value > 1'000'000'000LL)
        return std::nullopt;
    return value;
}

std::optional<Column> column(const QString& startText, const QString& endText, const QString& stepText) {
    Column c;
    const QString end = endText;
    QStringView number(end);
    if (end.isEmpty())
        return std::nullopt;
    // An End that starts with a digit may carry a one-character suffix: "12#" gives suffix "#" and
    // end 12. Any other first character becomes the prefix: "A12" gives prefix "A", and "-5" gives
    // prefix "-" and end 5.
    if (isDigit(end.front())) {
        if (!isDigit(end.back())) {
            c.suffix = end.back();
            number = number.chopped(1);
        }
    } else {
        c.prefix = end.front();
        number = number.sliced(1);
    }
    const auto endValue = wholeNumber(number);
    // Start and Step take no prefix or suffix, so they must be plain whole numbers.
    const auto start = wholeNumber(startText);
    const auto step = wholeNumber(stepText);
    // A step of 0 would count for ever; such a template builds nothing.
    if (!endValue || !start || !step || *step == 0)
        return std::nullopt;
    c.end = *endValue;
    c.start = *start;
    c.step = *step;
    return c;
}

Prompt information(const QString& title, const QString& text) {
    return Prompt::info(title, text);
}

// As the command line builder judges a field: C0 and C1 control characters, DEL.
bool holdsControl(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

LoaderBuild refusal(const QString& text) {
    LoaderBuild result;
    result.refused = true;
    result.message = information(QStringLiteral("info"), text + QStringLiteral("; nothing was written."));
    return result;
}

} // namespace

int CommandFileBuilder::timeOutMs(const QString& text) {
    bool ok = false;
    // " 500 " gives 500, while "0", "-5" or "abc" give the default 3000.
    const int value = text.trimmed().toInt(&ok);
    return ok && value > 0 ? value : kDefaultTimeOutMs;
}

std::optional<QStringList> CommandFileBuilder::readLines(const QString& path) {
    const QFileInfo info(path);
    // The size is checked here and again after reading one byte past the limit, so a file that
    // grows in between is still refused.
    if (!info.exists() || !info.isFile() || info.size() > kMaxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    // The UTF-8 byte-order mark is dropped. Lines are then read as Latin-1, one character per
    // byte.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    for (QByteArrayView line : textlines::split(bytes))
        lines.append(QString::fromLatin1(line));
    return lines;
}

LoaderBuild CommandFileBuilder::build(const LoaderFields& fields) {
    LoaderBuild result;
    const int mode = fields.mode();
    // Clearing lines keeps a partly built list from going out alongside the "No data" message.
    const auto noData = [&] {
        result.lines.clear();
        result.message = information(QStringLiteral("no data"), QStringLiteral("No data to write!."));
        return result;
    };
    QStringList fileLines;
    if (fields.useFile) {
        if (fields.path.trimmed().isEmpty()) {
            result.message = information(QStringLiteral("no file"), QStringLiteral("No file to write!."));
            return result;
        }
        const auto read = readLines(fields.path);
        if (!read)
            return result; // unreadable: nothing built, nothing said
        fileLines = *read;
        // Every line that could be sent is checked before anything is built.
        for (qsizetype i = 0; i < fileLines.size(); ++i) {
            const QString& line = fileLines.at(i);
            // Mode 1 never sends blank lines, so they go unchecked. In mode 3 any file line may be
            // appended to a command, so every line is checked.
            if (mode == 1 && line.trimmed().isEmpty())
                continue; // blank lines are not sent
            if (holdsControl(line))
                return refusal(
                    QStringLiteral("Line %1 of the file may not hold a control character").arg(i + 1));
        }
    }
    if (fields.useCommand) {
        // The End fields are checked here because they may carry a prefix or suffix; Start and
        // Step must parse as numbers anyway.
        const bool typedControl = holdsControl(fields.command) || holdsControl(fields.data) ||
                                  std::any_of(fields.end.begin(), fields.end.end(),
                                              [](const QString& end) { return holdsControl(end); });
        if (typedControl)
            return refusal(QStringLiteral("The command fields may not hold a control character"));
    }
    if (mode == 0)
        return noData();

    if (mode == 1) {
        for (const QString& line : std::as_const(fileLines)) {
            if (line.trimmed().isEmpty())
                continue;
            // More than kMaxLines sendable lines give an empty result with no message; for
            // example, 302 non-blank lines.
            if (int(result.lines.size()) >= kMaxLines)
                return {};
            result.lines.push_back(
                {line, QStringLiteral("Wite from file Line: ") + QString::number(result.lines.size() + 1)});
        }
        return result.lines.empty() ? noData() : result;
    }

    const QString command = fields.command.trimmed();
    const bool withFile = mode == 3;
    // The data is trimmed only when a file line follows it.
    const QString data = withFile ? fields.data.trimmed() : fields.data;

    // Without End 1 nothing can be counted. Mode 2 then builds nothing, and mode 3 sends just one
    // line: command, data and the first file line.
    if (fields.end[0].isEmpty()) {
        if (!withFile)
            return {}; // End 1 is needed to count
        if (!fileLines.isEmpty()) {
            const QString line = command + data + fileLines.front();
            result.lines.push_back({line, QStringLiteral("Wite from file Line: 0 ,Command: ") + shown(line)});
        }
        return result.lines.empty() ? noData() : result;
    }

    // Columns 2 and 3 count only when their End is given (column 3 only with column 2).
    int columnsUsed = 1;
    // If End 2 is empty, End 3 is ignored: "", "5" still counts one column.
    if (!fields.end[1].isEmpty())
        columnsUsed = fields.end[2].isEmpty() ? 2 : 3;
    std::array<Column, 3> columns;
    long long total = 1;
    for (int i = 0; i < columnsUsed; ++i) {
        const auto c =
            column(fields.start[std::size_t(i)], fields.end[std::size_t(i)], fields.step[std::size_t(i)]);
        if (!c)
            return {};
        columns[std::size_t(i)] = *c;
        // The cap is checked after each column. A column counts at most about two billion values,
        // so the product stays within long long.
        total *= std::max<long long>(c->count(), 0);
        if (total > 1'000'000)
            return {};
    }
    if (withFile)
        total = std::min<long long>(total, fileLines.size());
    // For example, two columns of 20 values each give 400, which exceeds kMaxLines and builds
    // nothing.
    if (total > kMaxLines)
        return {};

    qsizetype nextFileLine = 0;
    bool fileEnded = false;
    // In mode 3, once the file runs out, add sets fileEnded, and the three nested loops stop.
    const auto add = [&](const QString& indexes) {
        if (!withFile) {
            const QString line = command + indexes + data;
            result.lines.push_back({line, QStringLiteral("Command (") +
                                              QString::number(result.lines.size() + 1) +
                                              QStringLiteral("): ") + shown(line)});
            return;
        }
        if (nextFileLine >= fileLines.size()) {
            fileEnded = true;
            return;
        }
        // The label takes the size before the push, so mode 3 numbers its lines from 0, as the
        // single-line case does, while mode 2 numbers from 1.
        const QString line = command + indexes + data + fileLines.at(nextFileLine++);
        result.lines.push_back({line, QStringLiteral("Wite from file Line: ") +
                                          QString::number(result.lines.size()) +
                                          QStringLiteral(" ,Command: ") + shown(line)});
    };
    const auto values = [](const Column& c) {
        std::vector<long long> v;
        for (long long i = 0, x = c.start; i < c.count(); ++i, x += c.step)
            v.push_back(x);
        return v;
    };
    // Column 1 is outermost. With End 1 "2", End 2 "3", all starts and steps 1, and command
    // "R_SIM", the index texts run "11", "12", "13", "21", "22", "23".
    for (long long i1 : values(columns[0])) {
        const QString t1 = columns[0].text(i1);
        if (columnsUsed == 1) {
            add(t1);
        } else {
            for (long long i2 : values(columns[1])) {
                const QString t2 = t1 + columns[1].text(i2);
                if (columnsUsed == 2) {
                    add(t2);
                } else {
                    for (long long i3 : values(columns[2])) {
                        add(t2 + columns[2].text(i3));
                        if (fileEnded)
                            break;
                    }
                }
                if (fileEnded)
                    break;
            }
        }
        if (fileEnded)
            break;
    }
    return result.lines.empty() ? noData() : result;
}

// The list is built once, on the first call; one is used only while it is built.
const std::vector<CommandFileBuilder::Template>& CommandFileBuilder::templates() {
    const QString one = QStringLiteral("1");
    // Each entry gives, in order: name, command, end, start, step, data and response.
    static const std::vector<Template> list = {
        {QStringLiteral("SID"),
         QStringLiteral("R_SID"),
         {one, QStringLiteral("2"), {}},
         {one, one, one},
         {one, one, one},
         {},
         QStringLiteral("A_SID")},
        {QStringLiteral("CDR"),
         QStringLiteral("C_CDR"),
         {one, QStringLiteral("2"), {}},
         {one, one, one},
         {one, QStringLiteral("2"), one},
         QStringLiteral(",9#"),
         QStringLiteral("OK#")},
        {QStringLiteral("MOD"),
         QStringLiteral("R_MOD"),
         {one, QStringLiteral("2"), {}},
         {one, one, one},
         {one, one, one},
         {},
         QStringLiteral("A_MOD")},
        {QStringLiteral("SIM"),
         QStringLiteral("R_SIM"),
         {one, QStringLiteral("2"), QStringLiteral("4")},
         {one, one, one},
         {one, one, one},
         {},
         QStringLiteral("A_SIM")},
        {QStringLiteral("BCCH"),
         QStringLiteral("C_SIM"),
         {one, QStringLiteral("2"), QStringLiteral("4")},
         {one, one, one},
         {one, one, one},
         QStringLiteral(",,,,,59999,,0,0,0,0,00005923,127,00000000,0,00000000,0,00000000,0,0,"),
         QStringLiteral("OK")},
    };
    return list;
}

void CommandFileBuilder::apply(const Template& t, LoaderFields& fields) {
    fields.command = t.command;
    // The path, the File and Command boxes and the time-out keep their values.
    fields.end = t.end;
    fields.start = t.start;
    fields.step = t.step;
    fields.data = t.data;
    fields.response = t.response;
}

} // namespace diag
