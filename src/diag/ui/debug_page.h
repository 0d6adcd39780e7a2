#pragma once

#include <QObject>
#include <functional>

class Diagnostics;
class FileLoadDialog;
class DebugLogView;
class QFrame;
class QWidget;
class AppPaths;

// The debug page (the frame shown by the toolbar key "dbg"): builds its
// controls with their documented names, and connects them to the
// diagnostics logic. The controls are created by build() when the main
// window makes its pages; the page object attaches to them afterwards.
class DebugPage : public QObject {
    Q_OBJECT
public:
    // Asks for a file name: (caption, filter, save) -> path, empty when cancelled.
    using FileChooser = std::function<QString(const QString& caption, const QString& filter, bool save)>;

    // Creates the page's controls inside page.
    static void build(QFrame* page);

    DebugPage(QFrame* page, Diagnostics& diagnostics, const AppPaths& paths, QObject* parent = nullptr);
    ~DebugPage() override;

    void setFileChooser(FileChooser chooser);
    FileLoadDialog* fileLoadDialog() const { return m_fileLoad; }
    DebugLogView* logView() const { return m_view; }

    // The filter box's history from Data.xml ("DBGFilter").
    void reloadFilterHistory();

private:
    template <class T> T* child(const char* name) const;
    void connectSwitches();
    void connectButtons();
    void connectForwarding();
    void connectSessions();
    void showForwarding();
    void saveLog();

    QFrame* m_page;
    Diagnostics& m_diag;
    const AppPaths& m_paths;
    DebugLogView* m_view = nullptr;
    FileLoadDialog* m_fileLoad = nullptr;
    FileChooser m_choose;
};
