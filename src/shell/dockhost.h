#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QTabWidget;

namespace vantrel {

// The one shared window whose tabs hold analysis windows dropped onto each other
// ("frmDockHost"). Closing it only hides it; its place and visibility live in its section of the
// program settings file. The dock manager fills and empties its page control. Main thread.
class TfrmDockHost : public QWidget
{
    Q_OBJECT

public:
    // The program settings file as the lookup rule finds it, and the file the settings save
    // writes (the base path with ".ini"); either may be empty in tests, which skips the files.
    struct SettingsFiles
    {
        std::function<QString()> lookup;
        std::function<QString()> basePath;
    };

    // Restores its place from the settings file (kept on the desktop) and its visibility from
    // "Visible" (default: hidden, as created).
    TfrmDockHost(QWidget *owner, SettingsFiles files);
    ~TfrmDockHost() override; // writes its place, without "Visible"

    QTabWidget *pgPageControl() const { return m_pages; }
    // Pages whose tab is shown.
    int visiblePageCount() const;

signals:
    // The host was hidden: the main window takes the focus.
    void hidden();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void writeLayout(const QString &fileName, bool withVisible, bool visible);

    QTabWidget *m_pages = nullptr;
    SettingsFiles m_files;
};

} // namespace vantrel
