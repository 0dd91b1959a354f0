#include "start/settings_decision.h"

SettingsDecision DecideSettings(const SettingsFacts& facts) {
    SettingsDecision decision{};
    if (!facts.maskAsked || !facts.slotNamed) {
        // Rectangle mode: nothing of the mask is kept, and no file is read for a slot without a name.
        decision.dropHeld = facts.holding;
        return decision;
    }
    decision.maskMode = true;
    const bool keepHeld = facts.holding && facts.heldIsSlotFile;
    decision.dropHeld = facts.holding && !keepHeld;
    if (!facts.slotHasPath) return decision;  // named but no path: nothing to load; the mask stays as it is
    if (keepHeld) {
        decision.buildMask = !facts.builtForSize;
    } else {
        // A new file counts as built for 0 x 0, so that size needs no build.
        decision.loadSlotFile = true;
        decision.buildMask = !facts.sizeIsEmpty;
    }
    return decision;
}
