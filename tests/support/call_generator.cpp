#include "tests/support/call_generator.h"

#include <cstdlib>

#include "tests/support/calls/call_driver.h"

CallRunner::CallRunner(const std::string& folder, uint32_t seed, KernelLevel level)
    : driver_(std::make_unique<Driver>(folder, seed, level)) {}
CallRunner::~CallRunner() = default;
bool CallRunner::Step() { return driver_->Step(); }
void CallRunner::CheckNow(const char* when) { driver_->CheckNow(when); }
CallFigures CallRunner::Figures() const { return driver_->Figures(); }

CallFigures RunCalls(const std::string& folder, uint32_t seed, int operations, KernelLevel level) {
    CallRunner runner(folder, seed, level);
    for (int i = 0; i < operations && runner.Step(); ++i) {
    }
    return runner.Figures();
}

std::string DescribeCalls(const CallFigures& f) {
    return Text(f.operations, " calls and ", f.nestedCalls, " nested ones in ", f.scenes, " hosts (", f.restarts,
                " restarts); ", f.frames, " frames, ", f.framesCompared, " compared with the model (", f.maskFrames, " with a mask); ", f.messageBoxes,
                " message boxes, ", f.fileDialogs, " file dialogs, ", f.picks, " picks; ", f.predictedSettings,
                " settings outcomes foretold, ", f.masksVerified, " masks checked against the reference; ",
                f.fileChanges, " file changes; ", f.faults, " faults");
}

CallPlan CallPlanFromEnvironment() {
    CallPlan plan{20240917, 4000};
    if (const char* operations = std::getenv("VELMORA_CALLS_OPERATIONS"); operations && std::atoi(operations) > 0)
        plan.operations = std::atoi(operations);
    if (const char* seed = std::getenv("VELMORA_CALLS_SEED"); seed && *seed)
        plan.seed = uint32_t(std::strtoul(seed, nullptr, 10));
    return plan;
}
