#pragma once

#include <QWidget>
#include <array>

#include "panel/ConfigPanel.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabBar;

namespace tarnel::gui {

// The configuration panel on screen: a view of the core's panel model. Every click goes to the
// model, and the model tells this view what to show.
class ConfigPanelView : public QWidget, public tarnel::PanelView {
    Q_OBJECT
public:
    // The main window's configuration buttons and serial number box, placed in ConfigFrame.
    struct AreaControls {
        QPushButton* cmdRefresh;
        QPushButton* cmdApply;
        QPushButton* cmdSend;
        QPushButton* cmdCalibrate;
        QLineEdit* txtSerial;
        QLabel* lblUploadStatus;
        QProgressBar* ProgressBar2;
    };

    explicit ConfigPanelView(const AreaControls& area, QWidget* parent = nullptr);

    // Shows the model and sends the technician's actions to it.
    void attach(tarnel::ConfigPanel& panel);

    [[nodiscard]] QWidget* widget(tarnel::Pc c) const { return m_widgets[tarnel::indexOf(c)]; }

    // tarnel::PanelView
    void panelControlChanged(tarnel::Pc c, const tarnel::PanelControlState& state) override;

private:
    template <typename W>
    W* make(tarnel::Pc c);
    QLabel* label(tarnel::Pc c);
    QComboBox* list(tarnel::Pc c);
    QWidget* labelled(tarnel::Pc labelControl, tarnel::Pc listControl);
    QWidget* buildControlFrame(const AreaControls& area);
    QWidget* buildConfigurationPage();
    QWidget* buildAdvancedPage();
    QWidget* buildBatteryFrame();
    QWidget* buildChannelFrames();
    QWidget* buildAdvance1();
    QWidget* buildSensorArea();
    QWidget* channelBoxes(tarnel::Pc frame, tarnel::Pc heading, tarnel::Pc help, tarnel::Pc first,
                          int count);
    QWidget* signalPicture(tarnel::Pc frame, tarnel::Pc picture);
    void connectModel();

    tarnel::ConfigPanel* m_panel = nullptr;
    std::array<QWidget*, tarnel::kPanelControlCount> m_widgets{};
    std::array<QCheckBox*, tarnel::kPanelChannels> m_check1{};
    std::array<QPushButton*, tarnel::kPanelChannels> m_cmdButton1{};
    std::array<QLineEdit*, tarnel::kPanelChannels> m_textPulse{};
    std::array<QLineEdit*, tarnel::kPanelChannels> m_txtVend{};
    std::array<QLineEdit*, tarnel::kPanelMdbChannels> m_textMdb{};
    std::array<QWidget*, 2> m_picOptions{};
    QTabBar* m_tbsOptions = nullptr;
    QWidget* m_pages = nullptr;
    QSlider* m_slider1 = nullptr;
    bool m_syncing = false;  // a change the model made, not the technician
};

}  // namespace tarnel::gui
