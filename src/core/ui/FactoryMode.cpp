/*
 * Sets the factory flag and shows or hides the Settings menu and both build buttons to match.
 */
#include "ui/FactoryMode.h"

namespace tarnel {

void setFactoryMode(ToolState& state, MainModel& model, bool factory) {
    state.factoryMode = factory;
    for (Ctl c : {Ctl::mnuSettings, Ctl::cmdOribelHex, Ctl::cmdSaldonHex})
        model.setVisible(c, factory);
}

}  // namespace tarnel
