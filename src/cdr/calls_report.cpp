/*
 * Keeps the calls page's logic in step with the CDR store. It loads and reloads the list model,
 * clears a local store after asking, writes manual exports, runs the automatic export that empties
 * the store once it holds Max records, and checks and saves the page's settings. The store's
 * signals feed the list: each stored record is appended and may start the automatic export, and a
 * cleared store empties the list. The ESN and the clock come from injected functions, and each use
 * of the ESN first checks that its function is set. m_loaded tells whether the list was loaded
 * since the last disconnect or store change, and m_exporting keeps a second automatic export from
 * starting while one runs.
 */
#include "calls_report.h"

#include "cdr/calls_list_model.h"
#include "cdr/cdr_download.h"
#include "cdr/cdr_export.h"
#include "cdr/cdr_store.h"
#include "progress/queue_progress_clock.h"
#include "seams/prompter.h"
#include "settings/cdr_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <algorithm>

namespace {

// Max as the program reads it at start: not a number, or 0, means 1000.
qint64 maxRecords(const QString& text) {
    // Base-10 parsing fails on empty or non-numeric text, so "", "abc" and "0" all give 1000,
    // while "500" gives 500.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok && value != 0 ? value : 1000;
}

// A text that may stand in a file name: only letters, digits, '-' and '_' survive.
QString fileNamePart(const QString& text) {
    QString part;
    // isLetterOrNumber alone would also pass non-ASCII letters, so the code point test keeps only
    // ASCII; "12:34" becomes "12_34".
    for (QChar c : text)
        part += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'-' || c == u'_' ? c : QChar(u'_');
    return part;
}

} // namespace

CallsReport::CallsReport(Parts parts, QObject* parent) : QObject(parent), m_parts(std::move(parts)) {
    connect(&m_parts.store, &CdrStore::recordStored, this, &CallsReport::onStored);
    // A cleared store empties the list and shows a total of "0" directly, without reading the
    // store again.
    connect(&m_parts.store, &CdrStore::cleared, this, [this] {
        m_parts.list.clear();
        setTotal(QStringLiteral("0"));
    });
    // The offer is announced again on every switch between the files and a server.
    connect(&m_parts.store, &CdrStore::sourceChanged, this,
            [this] { emit clearOfferChanged(clearOffered()); });
}

bool CallsReport::clearOffered() const {
    return !m_parts.store.usesServer();
}

QString CallsReport::clearRefusal() const {
    if (clearOffered())
        return {};
    return QStringLiteral("The calls on a server store are the fleet's archive, kept by its collector: "
                          "the console does not delete them.");
}

void CallsReport::setTotal(const QString& total) {
    m_total = total;
    emit totalChanged(total);
}

// The row is appended without a reset, and the total is recounted from the list. Only then can the
// automatic export run, which may delete rows from the store.
void CallsReport::onStored(const CdrRecord& record) {
    m_parts.list.append(record);
    setTotal(QString::number(m_parts.list.total()));
    checkAutomaticExport();
}

QString CallsReport::LoadList() {
    // loadFrom runs only when open succeeds. m_loaded is set even on failure, so pageShown does
    // not try again until disconnected or useStore clears it.
    const bool ok = m_parts.store.open() && m_parts.list.loadFrom(m_parts.store);
    m_loaded = true;
    return ok ? QString::number(m_parts.list.total()) : QString();
}

void CallsReport::Refresh() {
    if (m_esn && !m_esn().isEmpty())
        setTotal(LoadList());
}

void CallsReport::pageShown() {
    if (!m_loaded && m_esn && !m_esn().isEmpty())
        setTotal(LoadList());
}

void CallsReport::databaseChanged(bool pageVisible) {
    // Unlike Refresh and pageShown, this reloads without checking the ESN or m_loaded.
    if (pageVisible)
        setTotal(LoadList());
}

void CallsReport::Clear() {
    if (!clearOffered()) {
        m_parts.prompter.ask(Prompt::info(QStringLiteral("info"), clearRefusal()));
        return;
    }
    m_parts.prompter.ask(
        Prompt::yesNo(
            QStringLiteral("warning"),
            QStringLiteral("this action will clear all the calls report !. \r\nare you sure that you "
                           "want to continue?"),
            Prompt::Icon::Warning),
        [this](Prompt::Button answer) {
            // The store may have moved to a server while the question stood open.
            if (answer != Prompt::Button::Yes || !clearOffered())
                return;
            // Reached only after a Yes while the store still uses files; the error names the
            // store's path.
            if (!m_parts.store.clear())
                m_parts.prompter.ask(Prompt::error(QStringLiteral("Error"),
                                                   QStringLiteral("Error: can't clear the calls report in ") +
                                                       QDir::toNativeSeparators(m_parts.store.path())));
        });
}

// Any value other than ExportCsv and ExportDatabase, including ExportXml and unknown numbers, gets
// the XML filter.
QString CallsReport::filterFor(int button) {
    switch (button) {
    case ExportCsv:
        return QStringLiteral("Comma Separated Values file (*.csv)");
    case ExportDatabase:
        return QStringLiteral("Access file (*.mdb)");
    default:
        return QStringLiteral("XML file (*.xml)");
    }
}

bool CallsReport::isStoreFile(const QString& fileName) const {
    // Absolute paths make a relative name match the store file too; empty store or template paths
    // never match.
    const QString target = QFileInfo(fileName).absoluteFilePath();
    const auto same = [&target](const QString& path) {
        return !path.isEmpty() && QFileInfo(path).absoluteFilePath() == target;
    };
    return same(m_parts.store.path()) || same(m_parts.store.templatePath());
}

void CallsReport::ExportManual(int button, const QString& fileName) {
    if (fileName.isEmpty())
        return;
    // Writing there would overwrite the database or its template, so the export is refused.
    if (isStoreFile(fileName)) {
        m_parts.prompter.ask(Prompt::error(QStringLiteral("Error"),
                                           QDir::toNativeSeparators(fileName) +
                                               QStringLiteral(" is the call records database itself.\r\n"
                                                              "Choose another file for the export.")));
        return;
    }
    if (!QFileInfo::exists(fileName)) {
        writeManual(button, fileName);
        return;
    }
    Prompt question = Prompt::yesNo(
        QStringLiteral("warning"),
        fileName + QStringLiteral("  already exists.\r\nDo you want to replace it?"), Prompt::Icon::Warning);
    // With No as the default, pressing Enter keeps the existing file.
    question.defaultButton = Prompt::Button::No;
    // The old file is replaced only once the new one is completely written.
    m_parts.prompter.ask(question, [this, button, fileName](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes)
            writeManual(button, fileName);
    });
}

void CallsReport::writeManual(int button, const QString& fileName) {
    const CallsListModel& list = m_parts.list;
    // The list is read in its shown order, so the file follows the current sort; reading it cannot
    // fail, so the source reports true.
    const cdrexport::RowSource fromList = [&list](const auto& visit) {
        list.forEachRow(visit);
        return true;
    };
    cdrexport::Result result;
    if (button == ExportCsv) {
        result = cdrexport::writeFile(fileName, cdrexport::Format::Csv, fromList, true, QString());
    } else if (button == ExportXml) {
        // The root comes from "CDR" plus the ESN, so ESN "123" gives xmlRootName("CDR123"); XML is
        // written without a header row.
        const QString root = cdrexport::xmlRootName(QStringLiteral("CDR") + (m_esn ? m_esn() : QString()));
        result = cdrexport::writeFile(fileName, cdrexport::Format::Xml, fromList, false, root);
    } else {
        // A database export copies the store's file. When none can be copied, writeFile is not
        // called and result keeps its default value.
        const QString source = m_parts.store.databaseFileForCopy();
        if (!source.isEmpty())
            result =
                cdrexport::writeFile(fileName, cdrexport::Format::Database, {}, false, QString(), source);
    }
    if (!result.ok)
        m_parts.prompter.ask(Prompt::error(QStringLiteral("Error"), QStringLiteral("Error: can't write ") +
                                                                        QDir::toNativeSeparators(fileName)));
}

bool CallsReport::useStore(const QString& store, QString* error) {
    // After trimming, empty text means the data folder's files; any other text must be a server
    // address.
    const QString text = store.trimmed();
    if (!text.isEmpty() && !CdrStore::isServerUrl(text)) {
        if (error)
            *error = QStringLiteral("not a postgresql:// address");
        return false;
    }
    if (!m_parts.store.setServer(text, error))
        return false;
    // The ESN is applied again to the newly chosen store, and the cleared m_loaded makes the next
    // pageShown reload.
    m_parts.store.setEsn(m_esn ? m_esn() : QString());
    m_loaded = false;
    return true;
}

void CallsReport::setStoreEsn(const QString& esn) {
    m_parts.store.setEsn(esn);
}

CallsReport::SettingsInput CallsReport::SaveSetting(const SettingsInput& input) {
    SettingsInput shown = input;
    // "Check every" is never quietly read as 0: a text that is not a whole
    // number of minutes is refused, and nothing is saved.
    const QString minutes = input.downLimit.trimmed();
    // Only ASCII digits count, at most nine of them: " 15 " is accepted as "15", while "-5", "1.5"
    // and "" are refused.
    const bool minutesOk =
        !minutes.isEmpty() && minutes.size() <= 9 && std::all_of(minutes.begin(), minutes.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (!minutesOk) {
        m_parts.prompter.ask(
            Prompt::info(QStringLiteral("info"),
                         QStringLiteral("\"Check every\" takes a whole number of minutes (0 = no "
                                        "automatic download): \"") +
                             input.downLimit + QStringLiteral("\" is not one. Nothing was saved.")));
        // The controls keep what was typed, and no setting changes.
        return shown;
    }
    shown.downLimit = minutes;
    QString storeError;
    // The store is switched only when the trimmed text differs from the saved one. On failure the
    // controls fall back to the saved store and saving goes on.
    if (input.store.trimmed() != m_parts.settings.Store && !useStore(input.store, &storeError)) {
        m_parts.prompter.ask({QStringLiteral("store not found"),
                              QStringLiteral("The store must be empty (the files of the data folder) or "
                                             "postgresql://user@host:port/database: ") +
                                  storeError});
        shown.store = m_parts.settings.Store;
    }
    const QString path = input.path.trimmed();
    bool found = false;
    // A path starting with two backslashes counts only if it lists at least one file; any other
    // path only has to be an existing folder.
    if (!path.isEmpty()) {
        if (path.startsWith(QLatin1String("\\\\")))
            found = !QDir(path).entryList(QDir::Files).isEmpty();
        else
            found = QFileInfo(path).isDir();
    }
    if (!found) {
        m_parts.prompter.ask({QStringLiteral("path not found"),
                              QStringLiteral("Path not found ,the path will changed to default value.")});
        shown.path = defaultPath();
    }
    CdrSettings& s = m_parts.settings;
    s.DownLimit = shown.downLimit;
    s.Header = shown.header ? QStringLiteral("1") : QStringLiteral("0");
    // Mode is always saved as "0", which is the only value for which checkAutomaticExport goes on.
    s.Mode = QStringLiteral("0");
    // Max is kept as typed; maxRecords interprets it when the export is checked.
    s.Max = shown.recordLimit;
    s.Format = QString::number(shown.format);
    s.Path = shown.path;
    // This is compared before Store is overwritten, so it tells whether the save changed the
    // store.
    const bool storeChanged = s.Store != shown.store.trimmed();
    s.Store = shown.store.trimmed();
    s.save(m_parts.paths);
    // The list shows the new store's records of the gateway.
    if (storeChanged && m_esn && !m_esn().isEmpty())
        setTotal(LoadList());
    // Every save that passes the minutes check gives the download the limit and arms its countdown
    // again.
    m_parts.download.setDownLimit(s.DownLimit);
    m_parts.download.ArmCountdown();
    emit exportPathChanged(s.Path);
    return shown;
}

QString CallsReport::exportPath() const {
    return m_parts.settings.Path;
}

void CallsReport::fallBackToDefaultPath() {
    m_parts.settings.Path = defaultPath();
    emit exportPathChanged(m_parts.settings.Path);
}

QString CallsReport::esnForNames() const {
    return fileNamePart(m_esn ? m_esn() : QString());
}

QString CallsReport::suggestedExportName(int button) const {
    const QString filter = filterFor(button);
    // "Comma Separated Values file (*.csv)" gives "csv)" after "*.", then "csv" before ')', so the
    // name becomes "CDR_<ESN>.csv".
    const QString extension = filter.section(QStringLiteral("*."), 1).section(u')', 0, 0);
    return QStringLiteral("CDR_") + esnForNames() + QLatin1Char('.') + extension;
}

QString CallsReport::automaticName() const {
    // Without a clock all seven texts stay empty. The name takes day, month, year, hour, minute
    // and second, but not the weekday: "CDR_<ESN> (<day> - <month>-<year>
    // <hour>,<minute>,<second>)".
    std::array<QString, 7> c;
    if (m_clock)
        c = m_clock();
    for (QString& text : c)
        text = fileNamePart(text);
    return QStringLiteral("CDR_") + esnForNames() + QStringLiteral(" (") + c[0] + QStringLiteral(" - ") +
           c[1] + QLatin1Char('-') + c[2] + QLatin1Char(' ') + c[4] + QLatin1Char(',') + c[5] +
           QLatin1Char(',') + c[6] + QLatin1Char(')');
}

void CallsReport::checkAutomaticExport() {
    const CdrSettings& s = m_parts.settings;
    bool modeOk = false;
    // A Mode that does not parse as a number stops the export just as a nonzero one does.
    if (m_exporting || s.Mode.toLongLong(&modeOk, 10) != 0 || !modeOk)
        return;
    // The automatic export empties what it wrote out: never the fleet's archive on a server.
    if (m_parts.store.usesServer())
        return;
    if (m_parts.store.count() >= maxRecords(s.Max))
        AutoExport();
}

bool CallsReport::AutoExport() {
    // Records stored while the export runs call checkAutomaticExport, which returns at once while
    // this flag is set.
    m_exporting = true;
    // A bar that was already paused stays paused afterwards.
    const bool wasPaused = m_parts.bar.isPaused();
    m_parts.bar.PauseProgress(true);
    CdrSettings& s = m_parts.settings;
    // An empty path, or a folder that lists no files, sends the export to the default folder.
    if (s.Path.isEmpty() || QDir(s.Path).entryList(QDir::Files).isEmpty())
        fallBackToDefaultPath();
    // Format "1" is CSV, "2" is XML, and any other text, empty included, is the database copy.
    const cdrexport::Format format =
        s.Format == u"1" ? cdrexport::Format::Csv
                         : (s.Format == u"2" ? cdrexport::Format::Xml : cdrexport::Format::Database);
    const QString extension = format == cdrexport::Format::Csv   ? QStringLiteral(".csv")
                              : format == cdrexport::Format::Xml ? QStringLiteral(".xml")
                                                                 : QStringLiteral(".mdb");
    // Exactly the rows that will be deleted afterwards, read from the store itself.
    const qint64 lastRow = m_parts.store.lastRowId();
    CdrStore& store = m_parts.store;
    const cdrexport::RowSource fromStore = [&store, lastRow](const auto& visit) {
        return store.forEachCells(visit, lastRow);
    };
    const auto attempt = [&] {
        QString source;
        if (format == cdrexport::Format::Database && (source = store.databaseFileForCopy()).isEmpty())
            return cdrexport::Result{};
        // The target is worked out anew on each attempt, so a retry after the fall back writes
        // into the default folder. unusedName keeps an existing file from being taken.
        const QString target = cdrexport::unusedName(QDir(s.Path).filePath(automaticName() + extension));
        return cdrexport::writeFile(target, format, fromStore, s.Header == u"1", QStringLiteral("CDR"),
                                    source);
    };
    // A lastRow of 0 or less means there is nothing to export: nothing is written, ok is false and
    // nothing is deleted.
    bool ok = lastRow > 0 && attempt().ok;
    if (!ok && lastRow > 0 && QDir(s.Path) != QDir(defaultPath())) {
        // The folder cannot be written: later exports go to the default folder; a copy is repeated there now.
        fallBackToDefaultPath();
        // The default folder is created first, since the retry needs it to exist. For CSV and XML
        // ok stays false, so the rows stay in the store.
        QDir().mkpath(s.Path);
        if (format == cdrexport::Format::Database)
            ok = attempt().ok;
    }
    // Rows are deleted only after a successful write; if the delete fails, the export reports
    // false.
    if (ok)
        ok = store.deleteRowsUpTo(lastRow);
    if (!wasPaused)
        m_parts.bar.PauseProgress(false);
    m_exporting = false;
    return ok;
}
