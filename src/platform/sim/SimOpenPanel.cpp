// The simulated Mac's open panels: shown at once, answered by a test or a scenario's choice.
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimRuntime.h"

namespace qvt::sim {

void SimPanels::beginOpenPanel(const OpenPanelSpec& spec, OpenPanelCompletion completion) {
    openPanelSpecs_.push_back(spec);
    // A second panel replaces one still waiting, which then counts as cancelled.
    if (waitingOpenPanel_) answerOpenPanel(std::nullopt);
    waitingOpenPanel_ = std::move(completion);
    if (openPanelAnswer_) answerOpenPanel(*openPanelAnswer_);
}

bool SimPanels::answerOpenPanel(std::optional<std::string> chosenPath) {
    if (!waitingOpenPanel_) return false;
    OpenPanelCompletion completion = std::move(waitingOpenPanel_);
    waitingOpenPanel_ = nullptr;
    runtime_.mainQueue().async(
        [completion = std::move(completion), chosenPath = std::move(chosenPath)] { completion(chosenPath); });
    return true;
}

}  // namespace qvt::sim
