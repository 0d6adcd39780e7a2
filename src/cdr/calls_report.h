#pragma once

#include "seams/app_paths.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class CallsListModel;
class CdrDownload;
class CdrStore;
class Prompter;
class QueueProgressClock;
struct CdrSettings;
struct CdrRecord;

// The calls page without its widgets: the list's loading, refresh and clear,
// the manual exports, the automatic export when the store reaches Max, and
// "Save Setting" with its path check.
class CallsReport : public QObject {
    Q_OBJECT
public:
    enum ExportButton { ExportCsv = 1, ExportDatabase = 2, ExportXml = 3 };

    struct Parts {
        AppPaths paths;
        CdrStore& store;
        CallsListModel& list;
        CdrDownload& download;
        QueueProgressClock& bar;
        Prompter& prompter;
        CdrSettings& settings;
    };

    // What the settings controls of the page hold.
    struct SettingsInput {
        QString downLimit;   // txtCDRDownLimit
        QString recordLimit; // txtCDRRecordLimit
        int format = 0;      // optCDRFormat
        QString path;        // txtCDRPath
        bool header = true;  // chkCDRIncludeHeader
        QString store;       // txtCDRStore: empty for the data folder's files, or postgresql://...
    };

    explicit CallsReport(Parts parts, QObject* parent = nullptr);

    // The gateway's ESN and its clock texts (day, month, year, weekday, hour, minute, second).
    void setEsnSource(std::function<QString()> esn) { m_esn = std::move(esn); }
    void setClockSource(std::function<std::array<QString, 7>()> clock) { m_clock = std::move(clock); }

    // Loads the list from the store; the total as text, empty when the store could not be read.
    QString LoadList();
    // "Refresh": reloads when the ESN is known.
    void Refresh();
    // The calls page was opened: loads once per connection when the ESN is known.
    void pageShown();
    // The ESN named the database: reloads when the page is shown.
    void databaseChanged(bool pageVisible);
    void disconnected() { m_loaded = false; }
    bool isLoaded() const { return m_loaded; }
    // "Clear", after the question. Not on a server store: that is the fleet's archive, kept by its
    // collector, and no console empties it.
    void Clear();
    bool clearOffered() const;
    // Why "Clear" is not offered (its tool tip); empty when it is.
    QString clearRefusal() const;

    QString totalText() const { return m_total; }
    // Suggested file-dialog filter of an export button.
    static QString filterFor(int button);
    // Manual export to a file the operator chose (empty: nothing happens).
    void ExportManual(int button, const QString& fileName);

    // Points the store at the setting's server (or back at the files) for the connected gateway;
    // false, with the reason, for a text that names no server (the store is then left as it was).
    bool useStore(const QString& store, QString* error = nullptr);
    // The store follows the gateway whose ESN arrived (rows of one gateway on a server).
    void setStoreEsn(const QString& esn);

    // "Save Setting": checks and stores; returns what the controls now show.
    SettingsInput SaveSetting(const SettingsInput& input);

    // Runs the automatic export when the store holds Max records or more.
    void checkAutomaticExport();
    // The automatic export; true when the store was exported and emptied.
    bool AutoExport();
    // Export path in memory (txtCDRPath after a fall back).
    QString exportPath() const;
    QString defaultPath() const { return m_parts.paths.dataDir(); }

    // The gateway's part of export file names (its ESN, or a safe stand-in).
    QString esnForNames() const;
    // The name a manual export suggests: "CDR_<ESN>" with the button's extension.
    QString suggestedExportName(int button) const;

signals:
    void totalChanged(const QString& total);
    // The store moved between the files and a server: "Clear" is offered or not.
    void clearOfferChanged(bool offered);
    void exportPathChanged(const QString& path);

private:
    void setTotal(const QString& total);
    void onStored(const CdrRecord& record);
    QString automaticName() const;
    bool isStoreFile(const QString& fileName) const;
    void writeManual(int button, const QString& fileName);
    void fallBackToDefaultPath();

    Parts m_parts;
    std::function<QString()> m_esn;
    std::function<std::array<QString, 7>()> m_clock;
    QString m_total;
    bool m_loaded = false;
    bool m_exporting = false;
};
