#pragma once

#include <QObject>
#include <QString>
#include <functional>

class CallsListModel;
class CallsReport;
class CdrDownload;
class QFrame;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;
class ProgressBarView;
class QueueProgressClock;
struct CdrSettings;

// Brings the "Call Report" page (framMenu_2) to life: the calls list over its
// model with header sorting, the total, the download buttons and bar, the
// export buttons and the CDR settings. Clicks become calls on the logic.
class CallsPageView : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CallsReport& report;
        CdrDownload& download;
        CallsListModel& list;
        QueueProgressClock& bar;
        CdrSettings& settings;
    };
    // Asks for a file name to save to (filter as "Text (*.ext)"); empty when cancelled.
    using SaveChooser = std::function<void(const QString& filter, std::function<void(const QString&)> done)>;
    using FolderChooser = std::function<void(const QString& title, std::function<void(const QString&)> done)>;

    CallsPageView(QFrame* page, Parts parts, QObject* parent = nullptr);

    void setSaveChooser(SaveChooser chooser) { m_chooseFile = std::move(chooser); }
    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    // Fills the settings controls from the settings in memory.
    void showSettings();

    QTableView* list() const { return m_list; }
    QLabel* total() const { return m_total; }

private:
    void onHeaderClicked(int column);
    void exportTo(int button);
    void fitColumns();
    void saveSetting();
    void showSkin(int skin);
    template <typename T> T* child(const QString& name) const;

    QFrame* m_page;
    Parts m_parts;
    QTableView* m_list = nullptr;
    QLabel* m_total = nullptr;
    QLineEdit* m_keepCount = nullptr;
    ProgressBarView* m_bar = nullptr;
    SaveChooser m_chooseFile;
    FolderChooser m_chooseFolder;
    QString m_suggestedName; // of the export being chosen
    bool m_columnsFitted = false;
};
