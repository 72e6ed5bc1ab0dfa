#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

namespace vantrel {

class TfrmMain;
class WindowRegistry;

// The post-pit-car window (`frmPostPitCar`): the two post-pit markers the track map draws (the
// map reads the second marker's boxes and shpPPS2's colour at every draw; the main window's
// status timer writes the team car into edtPostPitCar) and a fuel calculator for one chosen car.
// Created once at start-up and shown on demand; main thread. It takes InputLock only around the
// model values it reads or writes.
class TfrmPostPitCar : public QWidget
{
    Q_OBJECT

public:
    TfrmPostPitCar(TfrmMain &main, QWidget *owner);
    ~TfrmPostPitCar() override;

    // Fills the window from the settings, the track map and the team car.
    void FormShow();
    // Leaving a marker box (by sender): start, range and end kept consistent, the first marker's
    // time and range stored; the Team Car box puts its car first in the team car list.
    void UpdateSettings(QLineEdit *sender);
    // A press on a marker sample makes it the one the popup acts on.
    void shpPPSMouseDown(QWidget *sender, Qt::MouseButton button);
    void SetPPSWidth();
    void mnuSetColorClick();
    void cbxCarNumberDropDown();
    // The chosen car's tank, fuel used and economies into the calculator.
    void SelectCar();
    void SetCustomFuelAvailable(QLineEdit *sender);
    void setCustomGreenEconomy(QLineEdit *sender);
    // Stores the calculator's figures into the chosen car and refreshes the setup window's Pit
    // Stops tab.
    void btnApplyClick();

    QWidget *activeShape() const { return m_activeShape; }
    QMenu *ppmPPS() const { return m_ppmPPS; }

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void build();
    QLineEdit *box(const QString &name) const;
    bool metric();
    double trackLength();
    void setShapeWidths();

    TfrmMain &m_main;
    QPointer<QWidget> m_activeShape;
    QWidget *m_shpPPS = nullptr;
    QWidget *m_shpPPS2 = nullptr;
    QMenu *m_ppmPPS = nullptr;
    QComboBox *m_cbxCarNumber = nullptr;
    QLabel *m_labMPG = nullptr;
    QLabel *m_labGPL = nullptr;
    QLabel *m_labLPT = nullptr;
};

// Registers the post-pit-car window for the start-up.
void AttachPostPitCar(TfrmMain &main, WindowRegistry &registry);

} // namespace vantrel
