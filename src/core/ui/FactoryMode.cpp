#include "ui/FactoryMode.h"

namespace tarnel {

void setFactoryMode(ToolState& state, MainModel& model, bool factory) {
    state.factoryMode = factory;
    model.setVisible(Ctl::mnuSettings, factory);
}

}  // namespace tarnel
