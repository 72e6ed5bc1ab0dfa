#pragma once

#include "analysis/trackmap/legendlayout.h"
#include "platform/modellock.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;
class QTimer;

namespace vantrel {

class SessionModel;
class TfrmMain;

// What the legend shows of the primary map: its colours and options, and the font of its car
// numbers (none: the legend keeps its own).
struct LegendMapSource
{
    LegendMapOptions options;
    std::optional<QFont> carFont;
};

// Reads the primary map's part of the legend; nothing while there is no primary map.
using PrimaryMapLegendSource = std::function<std::optional<LegendMapSource>()>;

// The legend's source in the program: the main window's primary map, while there is one.
PrimaryMapLegendSource PrimaryMapLegend(QWidget *main);

// Paints a laid-out legend with the given font onto a painter whose device is already cleared.
void PaintLegend(QPainter &painter, const LegendLayout &layout, const QFont &font);

// The map legend window: explains the primary map's car markers and track colours with the map's
// own colours and real car numbers. Created once at start-up, hidden; redraws every second while
// it is visible, reading the session under InputLock and painting without it. Main thread only.
class TfrmLegend : public QWidget
{
    Q_OBJECT

public:
    // The settings file the placement is read from, and the one it is written to.
    struct SettingsFiles
    {
        std::function<QString()> lookup;
        std::function<QString()> basePath;
    };

    TfrmLegend(
        SessionModel &model, ModelLock &inputLock, SettingsFiles files, QWidget *owner = nullptr);
    ~TfrmLegend() override; // writes the placement

    void setPrimaryMap(PrimaryMapLegendSource source) { m_primaryMap = std::move(source); }

    // The timer's redraw; does nothing while there is no primary map or the legend is hidden.
    void UpdateDisplay();
    // Double click on the image: the border goes or comes back, the client area keeps its size.
    void toggleBorder();

    QWidget *imgLegend() const { return m_image; }
    QTimer *Timer() const { return m_timer; }
    const QImage &image() const { return m_bitmap; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void clearBitmap();

    SessionModel &m_model;
    ModelLock &m_inputLock;
    SettingsFiles m_files;
    PrimaryMapLegendSource m_primaryMap;
    QWidget *m_image = nullptr;
    QTimer *m_timer = nullptr;
    QImage m_bitmap;
};

// Shows the legend created at start-up and brings it forward: the map's Legend command. Does
// nothing when the main window has no legend.
void ShowLegend(const TfrmMain &frmMain);

} // namespace vantrel
