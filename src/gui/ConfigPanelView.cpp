/*
 * Builds the widget tree of the configuration panel and keeps it in step with a
 * tarnel::ConfigPanel model. Each control the model knows is created through make(), which names
 * it, sets its tooltip from panelControlInfo and records it in m_widgets under the control's
 * index, so later lookups by Pc find it. attach() must follow construction: it wires each widget's
 * user signals to the model, registers the view, then pushes every control's current state through
 * panelControlChanged(). That method writes model state into the widgets with m_syncing set, so
 * the tab bar and slider handlers do not send the change back to the model.
 */
#include "ConfigPanelView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>

namespace tarnel::gui {

using tarnel::at;
using tarnel::PanelKind;
using tarnel::Pc;

namespace {

// Texts are UTF-8 in the model.
QString utf8(std::string_view s) {
    // The explicit length means the view need not end in a null character.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Colours arrive with red in the low byte.
QString cssColor(std::uint32_t bgr) {
    // Example: 0x0000FF gives rgb(255,0,0) and 0xFF0000 gives rgb(0,0,255).
    return QStringLiteral("rgb(%1,%2,%3)")
        .arg(bgr & 0xFF)
        .arg((bgr >> 8) & 0xFF)
        .arg((bgr >> 16) & 0xFF);
}

// The caption is 1-based: channel index 0 is labelled 1.
QLabel* channelNumber(int channel) {
    auto* l = new QLabel(QString::number(channel));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#555; font-size:8pt;"));
    return l;
}

constexpr int kPictureWidth = 150;
constexpr int kPictureHeight = 56;
constexpr int kChannelBoxWidth = 40;
constexpr int kChannelColumnWidth = 30;  // enables and security buttons line up by channel

}  // namespace

// Order matters only for the layout: the control frame on top, then the tab row, then one frame
// holding both option pages, whose visibility later comes from each page's model state.
ConfigPanelView::ConfigPanelView(const AreaControls& area, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ConfigPanelView"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(buildControlFrame(area));

    auto* tabRow = new QHBoxLayout;
    // The tab bar is kept in its own member because connectModel and the Tabs case of
    // panelControlChanged use it directly.
    m_tbsOptions = make<QTabBar>(Pc::tbsOptions);
    m_tbsOptions->setExpanding(false);
    m_tbsOptions->setDrawBase(false);
    tabRow->addWidget(m_tbsOptions, 0, Qt::AlignBottom);
    tabRow->addStretch(1);
    tabRow->addWidget(make<QPushButton>(Pc::cmdDefault));
    tabRow->addWidget(make<QPushButton>(Pc::cmdConfigClose));
    v->addLayout(tabRow);

    auto* pages = new QFrame;
    // m_pages is kept so the Tabs state can show or hide the pages' frame together with the tab
    // strip.
    m_pages = pages;
    pages->setObjectName(QStringLiteral("pages"));
    pages->setFrameShape(QFrame::StyledPanel);
    auto* pv = new QVBoxLayout(pages);
    pv->setContentsMargins(8, 8, 8, 8);
    pv->addWidget(buildConfigurationPage());
    pv->addWidget(buildAdvancedPage());
    v->addWidget(pages);

    // The panel starts closed, so the window's first layout already has it folded away.
    for (QWidget* part :
         {widget(Pc::ConfigFrame), widget(Pc::cmdDefault), widget(Pc::cmdConfigClose),
          static_cast<QWidget*>(m_tbsOptions), static_cast<QWidget*>(pages)})
        part->hide();
}

// ---- building ----

template <typename W>
W* ConfigPanelView::make(Pc c) {
    // The widget has no parent until a layout takes it. Storing it under indexOf(c) is what lets
    // widget(c), connectModel and panelControlChanged reach it later.
    auto* w = new W;
    const tarnel::PanelControlInfo& info = tarnel::panelControlInfo(c);
    w->setObjectName(utf8(info.name));
    if (!info.toolTip.empty()) w->setToolTip(utf8(info.toolTip));
    m_widgets[tarnel::indexOf(c)] = w;
    return w;
}

QLabel* ConfigPanelView::label(Pc c) {
    auto* l = make<QLabel>(c);
    // This caption only holds until the model sends a Label state, whose text replaces it.
    l->setText(utf8(tarnel::panelControlInfo(c).caption));
    return l;
}

QComboBox* ConfigPanelView::list(Pc c) {
    auto* box = make<QComboBox>(c);
    // Being non-editable, the list takes only its own items, and activated then fires only when
    // the technician picks one.
    box->setEditable(false);
    box->setMinimumWidth(130);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

// A caption above its list, as the panel pairs them.
QWidget* ConfigPanelView::labelled(Pc labelControl, Pc listControl) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* caption = label(labelControl);
    caption->setStyleSheet(QStringLiteral("font-weight:bold;"));
    v->addWidget(caption);
    v->addWidget(list(listControl));
    return w;
}

QWidget* ConfigPanelView::buildControlFrame(const AreaControls& area) {
    // The area's buttons, serial box and upload display are created by the caller and only placed
    // here. Column 4 stays empty and is stretched, which pushes the serial box and the Code button
    // to the right edge.
    auto* frame = make<QGroupBox>(Pc::ConfigFrame);
    frame->setTitle(utf8(tarnel::panelControlInfo(Pc::ConfigFrame).caption));
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(6);
    grid->addWidget(area.cmdRefresh, 0, 0);
    grid->addWidget(area.cmdApply, 0, 1);
    grid->addWidget(area.cmdSend, 0, 2);
    grid->addWidget(area.cmdCalibrate, 0, 3);
    area.txtSerial->setPlaceholderText(QStringLiteral("SERIAL NO."));
    area.txtSerial->setToolTip(QStringLiteral("Serial number sent to the validator"));
    grid->addWidget(area.txtSerial, 0, 5);
    grid->addWidget(make<QPushButton>(Pc::cmdSave), 1, 0, 1, 2);
    grid->addWidget(make<QPushButton>(Pc::cmdLoad), 1, 2, 1, 2);
    // The upload display beside the buttons that start it.
    auto* upload = new QHBoxLayout;
    upload->addWidget(area.lblUploadStatus);
    upload->addWidget(area.ProgressBar2);
    // The upload row spans columns 0 to 3, beneath the Save and Load buttons.
    grid->addLayout(upload, 2, 0, 1, 4);
    grid->addWidget(make<QPushButton>(Pc::cmdCode), 1, 5);
    grid->setColumnStretch(4, 1);
    return frame;
}

QWidget* ConfigPanelView::buildConfigurationPage() {
    auto* page = make<QWidget>(Pc::picOptions_0);
    m_picOptions[0] = page;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);

    auto* settings = new QGridLayout;
    settings->setHorizontalSpacing(14);
    settings->addWidget(labelled(Pc::lblInterface, Pc::lstInterface), 0, 0, Qt::AlignTop);
    settings->addWidget(labelled(Pc::lblEnable, Pc::lstEnable), 0, 1, Qt::AlignTop);
    settings->addWidget(labelled(Pc::lblPulse, Pc::lstPulse), 0, 2, Qt::AlignTop);
    settings->addWidget(labelled(Pc::lblPulseRate, Pc::lstPulseRate), 0, 3, Qt::AlignTop);
    settings->addWidget(labelled(Pc::lblVent, Pc::lstVent), 0, 4, Qt::AlignTop);
    // The vend-signal picture spans rows 0 and 1 of column 5, beside the lists and the pulse-rate
    // captions.
    settings->addWidget(signalPicture(Pc::frameVendSignal, Pc::ImgVendSignal), 0, 5, 2, 1,
                        Qt::AlignTop);
    auto* rates = new QVBoxLayout;
    rates->setSpacing(0);
    for (Pc c : {Pc::lblFastPulse, Pc::lblSlowPulse}) {
        auto* l = label(c);
        l->setStyleSheet(QStringLiteral("color:#444; font-size:8pt;"));
        rates->addWidget(l);
    }
    // The fast and slow captions sit under the Pulse and Pulse rate lists, in columns 2 and 3.
    settings->addLayout(rates, 1, 2, 1, 2, Qt::AlignRight);
    // Column 6 is empty and takes all spare width, so the settings stay packed to the left.
    settings->setColumnStretch(6, 1);
    v->addLayout(settings);
    v->addWidget(buildBatteryFrame());
    v->addWidget(buildChannelFrames());
    return page;
}

QWidget* ConfigPanelView::buildBatteryFrame() {
    auto* frame = make<QGroupBox>(Pc::frmBattery);
    frame->setTitle(utf8(tarnel::panelControlInfo(Pc::frmBattery).caption));
    auto* v = new QVBoxLayout(frame);
    auto* choices = new QHBoxLayout;
    auto* chk = make<QCheckBox>(Pc::chkBattery);
    chk->setText(utf8(tarnel::panelControlInfo(Pc::chkBattery).caption));
    choices->addWidget(chk);
    choices->addSpacing(16);
    for (Pc c : {Pc::OptionBat1, Pc::OptionBat2}) {
        auto* option = make<QRadioButton>(c);
        option->setAutoExclusive(false);  // the model decides which one is selected
        option->setText(utf8(tarnel::panelControlInfo(c).caption));
        choices->addWidget(option);
    }
    choices->addStretch(1);
    v->addLayout(choices);
    auto* timer = new QHBoxLayout;
    timer->addWidget(label(Pc::lblPowerOff));
    auto* power = make<QLineEdit>(Pc::txtPower);
    power->setFixedWidth(56);
    timer->addWidget(power);
    timer->addWidget(label(Pc::lblPowerSec));
    auto* range = label(Pc::lblPowerRange);
    range->setStyleSheet(QStringLiteral("color:#555;"));
    timer->addWidget(range);
    timer->addStretch(1);
    v->addLayout(timer);
    return frame;
}

QWidget* ConfigPanelView::buildChannelFrames() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);

    auto* bills = make<QGroupBox>(Pc::Frame6);
    bills->setTitle(utf8(tarnel::panelControlInfo(Pc::Frame6).caption));
    auto* bv = new QVBoxLayout(bills);
    auto* notes = label(Pc::lblEnableNotes);
    notes->setWordWrap(true);
    notes->setStyleSheet(QStringLiteral("color:#444;"));
    bv->addWidget(notes);
    auto* checks = new QGridLayout;
    checks->setHorizontalSpacing(2);
    checks->setVerticalSpacing(0);
    // Each channel column gets kChannelColumnWidth as its minimum, the same as the security grid
    // below, so a channel's check box and its security button share one x position.
    for (int i = 0; i < tarnel::kPanelChannels; ++i) {
        checks->addWidget(channelNumber(i + 1), 0, i, Qt::AlignHCenter);
        m_check1[size_t(i)] = make<QCheckBox>(at(Pc::Check1_0, i));
        checks->addWidget(m_check1[size_t(i)], 1, i, Qt::AlignHCenter);
        checks->setColumnMinimumWidth(i, kChannelColumnWidth);
    }
    // The column after the last channel stretches, keeping the channels packed to the left.
    checks->setColumnStretch(tarnel::kPanelChannels, 1);
    bv->addLayout(checks);
    v->addWidget(bills);

    // This box has no Pc of its own, so it is not in m_widgets and the model cannot hide or
    // disable it.
    auto* security = new QGroupBox;
    security->setObjectName(QStringLiteral("channelSecurity"));
    auto* sv = new QVBoxLayout(security);
    auto* heading = new QHBoxLayout;
    auto* title = label(Pc::lblSecurity);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    heading->addWidget(title);
    heading->addSpacing(12);
    auto* help = label(Pc::lblSecurityHelp);
    help->setStyleSheet(QStringLiteral("color:#444;"));
    heading->addWidget(help, 1);
    sv->addLayout(heading);
    auto* legend = new QHBoxLayout;
    auto* high = label(Pc::lblSecurityH);
    // The legend uses the same colour constants and cssColor conversion the model's button
    // backgrounds go through, so each key matches the buttons it describes.
    high->setStyleSheet(QStringLiteral("background:%1; padding:1px 6px; border-radius:3px;")
                            .arg(cssColor(tarnel::kColorLightRed)));
    auto* low = label(Pc::lblSecurityL);
    low->setStyleSheet(QStringLiteral("background:%1; padding:1px 6px; border-radius:3px;")
                           .arg(cssColor(tarnel::kColorLightBlue)));
    legend->addWidget(high);
    legend->addWidget(low);
    legend->addStretch(1);
    sv->addLayout(legend);
    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(2);
    buttons->setVerticalSpacing(0);
    for (int i = 0; i < tarnel::kPanelChannels; ++i) {
        buttons->addWidget(channelNumber(i + 1), 0, i, Qt::AlignHCenter);
        auto* b = make<QPushButton>(at(Pc::cmdButton1_0, i));
        // A fixed width of 28 fits inside the 30-pixel column minimum, leaving a small gap between
        // neighbouring buttons.
        b->setFixedSize(kChannelColumnWidth - 2, 26);
        m_cmdButton1[size_t(i)] = b;
        buttons->addWidget(b, 1, i, Qt::AlignHCenter);
        buttons->setColumnMinimumWidth(i, kChannelColumnWidth);
    }
    buttons->setColumnStretch(tarnel::kPanelChannels, 1);
    sv->addLayout(buttons);
    v->addWidget(security);
    return box;
}

QWidget* ConfigPanelView::signalPicture(Pc frameControl, Pc picture) {
    auto* frame = make<QGroupBox>(frameControl);
    frame->setTitle(utf8(tarnel::panelControlInfo(frameControl).caption));
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(6, 2, 6, 6);
    auto* image = make<QLabel>(picture);
    // The fixed size matches the scaling in panelControlChanged, so a picture never resizes the
    // frame.
    image->setFixedSize(kPictureWidth, kPictureHeight);
    image->setAlignment(Qt::AlignCenter);
    v->addWidget(image);
    return frame;
}

QWidget* ConfigPanelView::buildAdvancedPage() {
    auto* page = make<QWidget>(Pc::picOptions_1);
    m_picOptions[1] = page;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(buildAdvance1(), 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(buildSensorArea());
    auto* sticky = make<QGroupBox>(Pc::frmSticky);
    sticky->setTitle(utf8(tarnel::panelControlInfo(Pc::frmSticky).caption));
    auto* sv = new QVBoxLayout(sticky);
    auto* question = label(Pc::lblSticky);
    question->setWordWrap(true);
    sv->addWidget(question);
    for (Pc c : {Pc::Option1_0, Pc::Option1_1}) {
        auto* option = make<QRadioButton>(c);
        // As with the battery options, which option is selected comes from the model, not from
        // Qt's grouping.
        option->setAutoExclusive(false);
        option->setText(utf8(tarnel::panelControlInfo(c).caption));
        sv->addWidget(option);
    }
    right->addWidget(sticky);
    right->addStretch(1);
    top->addLayout(right);
    top->addStretch(1);
    v->addLayout(top);
    // The pulse assignment and output boxes have one box per panel channel; the MDB boxes use the
    // separate MDB channel count.
    v->addWidget(channelBoxes(Pc::frmAdvance2, Pc::lblPulseAssign, Pc::lblPulseHelp,
                              Pc::TextPulse_0, tarnel::kPanelChannels));
    v->addWidget(channelBoxes(Pc::frmAdvance3, Pc::lblOutputChannel, Pc::lblOutputHelp,
                              Pc::txtVend_0, tarnel::kPanelChannels));
    v->addWidget(channelBoxes(Pc::frmMDB, Pc::lblMdbBase, Pc::lblMdbHelp, Pc::TextMDB_0,
                              tarnel::kPanelMdbChannels));
    v->addStretch(1);
    return page;
}

QWidget* ConfigPanelView::buildAdvance1() {
    // "Advance 1" is the frame's name, not a heading the technician needs.
    auto* frame = make<QGroupBox>(Pc::frmAdvance1);
    // The caption goes to accessibility only; the frame shows no title.
    frame->setAccessibleName(utf8(tarnel::panelControlInfo(Pc::frmAdvance1).caption));
    auto* grid = new QGridLayout(frame);
    grid->setHorizontalSpacing(12);
    // The three lists in one column, the alarm picture and the MDB setup in the other.
    grid->addWidget(labelled(Pc::lblAlarmSignal, Pc::lstAlarmSignal), 0, 0, Qt::AlignTop);
    grid->addWidget(labelled(Pc::lblPullback, Pc::lstPullbackdetection), 1, 0, Qt::AlignTop);
    grid->addWidget(labelled(Pc::lblBezel, Pc::lstBezel), 2, 0, Qt::AlignTop);
    // The alarm picture spans rows 0 and 1 of column 1; the MDB setup sits under it in rows 2 and
    // 3, and row 3 stretches to take any extra height.
    grid->addWidget(signalPicture(Pc::frameAlarmSignal, Pc::imgAlarmSignal), 0, 1, 2, 1,
                    Qt::AlignTop);
    auto* mdb = make<QGroupBox>(Pc::frameMDBAdvance);
    mdb->setTitle(utf8(tarnel::panelControlInfo(Pc::frameMDBAdvance).caption));
    auto* form = new QGridLayout(mdb);
    const std::array<std::pair<Pc, Pc>, 3> rows{
        {{Pc::lblText1, Pc::Text1}, {Pc::lblText2, Pc::Text2}, {Pc::lblText3, Pc::Text3}}};
    for (int r = 0; r < 3; ++r) {
        form->addWidget(label(rows[size_t(r)].first), r, 0);
        auto* edit = make<QLineEdit>(rows[size_t(r)].second);
        edit->setMaximumWidth(80);
        form->addWidget(edit, r, 1);
    }
    grid->addWidget(mdb, 2, 1, 2, 1, Qt::AlignTop);
    grid->setRowStretch(3, 1);
    return frame;
}

// Acceptance, the two sensors and the UV sensitivity, with the two covers that hide them.
QWidget* ConfigPanelView::buildSensorArea() {
    // This box has no Pc, so only its contents and covers are driven by the model.
    auto* area = new QGroupBox;
    area->setObjectName(QStringLiteral("sensorArea"));
    auto* grid = new QGridLayout(area);
    grid->addWidget(labelled(Pc::lblAcceptance, Pc::lstAcceptance), 0, 0);
    auto* sensors = new QWidget;
    auto* sv = new QVBoxLayout(sensors);
    sv->setContentsMargins(0, 0, 0, 0);
    for (Pc c : {Pc::chkUV, Pc::chkMag}) {
        auto* chk = make<QCheckBox>(c);
        chk->setText(utf8(tarnel::panelControlInfo(c).caption));
        sv->addWidget(chk);
    }
    auto* uvRow = new QHBoxLayout;
    uvRow->addWidget(label(Pc::lblUvSensitivity));
    // The range comes from the model's constants; with page step and tick interval both 1, each
    // position has its own tick and a page click moves one step.
    m_slider1 = make<QSlider>(Pc::Slider1);
    m_slider1->setOrientation(Qt::Horizontal);
    m_slider1->setRange(tarnel::ConfigPanel::kSliderMin, tarnel::ConfigPanel::kSliderMax);
    m_slider1->setPageStep(1);
    m_slider1->setTickPosition(QSlider::TicksBelow);
    m_slider1->setTickInterval(1);
    m_slider1->setMinimumWidth(120);
    uvRow->addWidget(m_slider1, 1);
    // This label shows the sensitivity as text; its value comes from the model's Label state, not
    // from the slider directly.
    auto* value = make<QLabel>(Pc::LabelUVBar);
    value->setMinimumWidth(16);
    value->setStyleSheet(QStringLiteral("font-weight:bold;"));
    uvRow->addWidget(value);
    sv->addLayout(uvRow);
    grid->addWidget(sensors, 1, 0);
    // The covers sit in the same cells, on top, and hide what is beneath while shown.
    for (auto [shape, row] : {std::pair{Pc::Shape11, 0}, std::pair{Pc::Shape12, 1}}) {
        auto* cover = make<QFrame>(shape);
        cover->setFrameShape(QFrame::NoFrame);
        cover->setAutoFillBackground(true);
        cover->setStyleSheet(QStringLiteral("background:#e4e4e4; border-radius:3px;"));
        grid->addWidget(cover, row, 0);
    }
    return area;
}

// Channels are laid out ten to a row in number and box pairs. Example: i = 13 goes to row 1, its
// number in column 6 and its box in column 7; column 20 stretches.
QWidget* ConfigPanelView::channelBoxes(Pc frameControl, Pc heading, Pc help, Pc first, int count) {
    auto* frame = make<QGroupBox>(frameControl);
    frame->setAccessibleName(utf8(tarnel::panelControlInfo(frameControl).caption));
    auto* v = new QVBoxLayout(frame);
    auto* top = new QHBoxLayout;
    auto* title = label(heading);
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    top->addWidget(title);
    top->addSpacing(12);
    auto* helpText = label(help);
    helpText->setWordWrap(true);
    helpText->setStyleSheet(QStringLiteral("color:#444;"));
    top->addWidget(helpText, 1);
    v->addLayout(top);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(4);
    const int perRow = 10;
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow;
        const int column = (i % perRow) * 2;
        auto* number = channelNumber(i + 1);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(number, row, column);
        auto* edit = make<QLineEdit>(at(first, i));
        edit->setFixedWidth(kChannelBoxWidth);
        grid->addWidget(edit, row, column + 1);
        // Only these three series are also kept in member arrays; any other first control is
        // reachable through m_widgets alone.
        if (first == Pc::TextPulse_0) m_textPulse[size_t(i)] = edit;
        if (first == Pc::txtVend_0) m_txtVend[size_t(i)] = edit;
        if (first == Pc::TextMDB_0) m_textMdb[size_t(i)] = edit;
    }
    grid->setColumnStretch(perRow * 2, 1);
    v->addLayout(grid);
    return frame;
}

// ---- the model's side ----

void ConfigPanelView::attach(tarnel::ConfigPanel& panel) {
    // m_panel must be set before connectModel, because each connected lambda dereferences it. The
    // final loop pushes every control's state, so the widgets match the model whatever they showed
    // before.
    m_panel = &panel;
    connectModel();
    panel.setView(this);
    for (std::size_t i = 0; i < tarnel::kPanelControlCount; ++i)
        panelControlChanged(static_cast<Pc>(i), panel.state(static_cast<Pc>(i)));
}

void ConfigPanelView::connectModel() {
    for (std::size_t i = 0; i < tarnel::kPanelControlCount; ++i) {
        const Pc c = static_cast<Pc>(i);
        QWidget* w = m_widgets[i];
        // Dispatch is by widget type. An empty m_widgets slot fails every cast, and buttons,
        // labels, frames and pictures get no generic connection here.
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            // activated fires only on user choice, so the setCurrentIndex in panelControlChanged
            // never reaches the model. The model receives the item's text, not its index.
            connect(box, &QComboBox::activated, this, [this, c, box](int index) {
                m_panel->listChoose(c, box->itemText(index).toStdString());
            });
        } else if (auto* chk = qobject_cast<QCheckBox*>(w)) {
            // clicked is used because setChecked from the model does not emit it, so syncing
            // cannot loop back.
            connect(chk, &QCheckBox::clicked, this,
                    [this, c](bool checked) { m_panel->checkClick(c, checked); });
        } else if (auto* option = qobject_cast<QRadioButton*>(w)) {
            connect(option, &QRadioButton::clicked, this, [this, c] { m_panel->optionClick(c); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // textEdited, unlike textChanged, is not emitted by setText, so only typing reaches
            // the model.
            connect(edit, &QLineEdit::textEdited, this,
                    [this, c](const QString& text) { m_panel->textEdited(c, text.toStdString()); });
        }
    }
    // Security buttons report a 0-based channel index.
    for (int i = 0; i < tarnel::kPanelChannels; ++i)
        connect(m_cmdButton1[size_t(i)], &QPushButton::clicked, this,
                [this, i] { m_panel->securityClick(i); });
    connect(static_cast<QPushButton*>(widget(Pc::cmdConfigClose)), &QPushButton::clicked, this,
            [this] { m_panel->closePanel(); });
    connect(static_cast<QPushButton*>(widget(Pc::cmdDefault)), &QPushButton::clicked, this,
            [this] { m_panel->defaultValues(); });
    // currentChanged and valueChanged also fire on programmatic changes, so these two handlers
    // check m_syncing themselves.
    connect(m_tbsOptions, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_syncing) m_panel->tabClick(index);
    });
    connect(m_slider1, &QSlider::valueChanged, this, [this](int value) {
        if (!m_syncing) m_panel->sliderMoved(value);
    });
}

void ConfigPanelView::panelControlChanged(Pc c, const tarnel::PanelControlState& state) {
    QWidget* w = widget(c);
    // A control with no widget has nothing to update.
    if (!w) return;
    // The flag is restored rather than cleared, so a call made while another is syncing leaves it
    // set for the outer call.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    w->setEnabled(state.enabled);
    w->setVisible(state.visible);
    switch (tarnel::panelControlInfo(c).kind) {
        case PanelKind::Button: {
            auto* b = static_cast<QPushButton*>(w);
            b->setText(utf8(state.text));
            // kColorNone leaves the button's stylesheet as it is.
            if (state.backColor != tarnel::kColorNone)
                b->setStyleSheet(QStringLiteral("QPushButton { background:%1; border:1px solid "
                                                "#777; border-radius:3px; font-weight:bold; }")
                                     .arg(cssColor(state.backColor)));
            break;
        }
        case PanelKind::Label:
            static_cast<QLabel*>(w)->setText(utf8(state.text));
            break;
        case PanelKind::List: {
            auto* box = static_cast<QComboBox*>(w);
            QStringList items;
            for (const auto& item : state.items) items << utf8(item);
            QStringList current;
            for (int i = 0; i < box->count(); ++i) current << box->itemText(i);
            // Items are rebuilt only when the model's list differs, so an unchanged list keeps its
            // entries and only its selection is set below.
            if (items != current) {
                box->clear();
                box->addItems(items);
            }
            // A text that is no item ("Please Select", "None", "Stay ON") shows with nothing
            // selected.
            const int index = box->findText(utf8(state.text), Qt::MatchExactly);
            // With index -1 the combo shows the placeholder. Example: "Please Select" is not an
            // item, so it is shown with nothing selected; a matching text clears the placeholder.
            box->setPlaceholderText(index < 0 ? utf8(state.text) : QString());
            box->setCurrentIndex(index);
            break;
        }
        case PanelKind::CheckBox:
            static_cast<QCheckBox*>(w)->setChecked(state.checked);
            break;
        case PanelKind::Option:
            static_cast<QRadioButton*>(w)->setChecked(state.checked);
            break;
        case PanelKind::TextBox: {
            auto* edit = static_cast<QLineEdit*>(w);
            // When the model echoes back text just typed, the text is equal and setText is
            // skipped, so the cursor and the edit's undo history stay as they were.
            if (edit->text() != utf8(state.text)) edit->setText(utf8(state.text));
            break;
        }
        case PanelKind::Picture: {
            // A missing picture file shows no picture.
            const QPixmap pixmap(QString::fromStdString(state.picture.string()));
            auto* image = static_cast<QLabel*>(w);
            if (pixmap.isNull())
                image->clear();
            else
                image->setPixmap(pixmap.scaled(kPictureWidth, kPictureHeight, Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation));
            break;
        }
        case PanelKind::Slider:
            // QSlider keeps the value within its range; the valueChanged this may emit is held
            // back by m_syncing.
            m_slider1->setValue(state.value);
            break;
        case PanelKind::Tabs: {
            // Tabs are reconciled in place. Example: with three tabs and two items, the last tab
            // is removed and the other two renamed; with one tab and two items, the first is
            // renamed and a second added.
            while (m_tbsOptions->count() > int(state.items.size()))
                m_tbsOptions->removeTab(m_tbsOptions->count() - 1);
            for (int i = 0; i < int(state.items.size()); ++i) {
                if (i < m_tbsOptions->count())
                    m_tbsOptions->setTabText(i, utf8(state.items[size_t(i)]));
                else
                    m_tbsOptions->addTab(utf8(state.items[size_t(i)]));
            }
            // The state's value is the selected tab index; currentChanged is ignored here because
            // m_syncing is set.
            m_tbsOptions->setCurrentIndex(state.value);
            m_pages->setVisible(state.visible);  // the pages' frame goes with the tab strip
            break;
        }
        // These kinds only take the enabled and visible settings applied above.
        case PanelKind::Frame:
        case PanelKind::Page:
        case PanelKind::Shape:
            break;
    }
    m_syncing = wasSyncing;
}

}  // namespace tarnel::gui
