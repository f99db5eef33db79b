// Screen painter: the state that lives for the whole run.
#include "painter/painter.h"

#include <memory>

namespace formdraw {

namespace {

std::unique_ptr<PainterState>& stateHolder() {
    static std::unique_ptr<PainterState> state;
    return state;
}

} // namespace

PainterState& painterState() {
    std::unique_ptr<PainterState>& state = stateHolder();
    if (!state) state = std::make_unique<PainterState>();
    return *state;
}

void painterReset() {
    stateHolder() = std::make_unique<PainterState>();
}

} // namespace formdraw
