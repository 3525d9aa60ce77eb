#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "office/LibreOfficeRunner.h"
#include "office/OfficeApplication.h"
#include "office/StandIn.h"

namespace vetrano::office {

struct UnoOfficeOptions {
    std::string program = defaultLibreOfficeProgram();
    // Start and connect; a LibreOffice not ready by then is killed.
    std::chrono::milliseconds startTimeout{std::chrono::seconds(60)};
    // Any single call; a LibreOffice that does not answer by then is killed.
    std::chrono::milliseconds callTimeout{std::chrono::seconds(60)};
};

// Plays Excel's role where there is no Excel: one private, headless
// LibreOffice per converter run, driven through its automation API (UNO).
// It starts on the first obtain(), with a fresh profile in a temporary folder
// and a connection name of its own, and serves every later obtain(); quit()
// keeps it, since starting it again would only cost time. It ends, and its
// profile goes, when this object is destroyed or the converter ends in any
// way. A LibreOffice that cannot start, or hangs and is killed, is not
// started again: every later obtain() fails, so the command-line fallback
// takes over.
class UnoOffice : public StandIn {
public:
    explicit UnoOffice(UnoOfficeOptions options = {});
    ~UnoOffice() override;
    UnoOffice(const UnoOffice&) = delete;
    UnoOffice& operator=(const UnoOffice&) = delete;

    std::unique_ptr<OfficeAutomation> obtain() override;

    // A start still under way when this object goes is given up.
    void startSoon() override;
    void shutdown() override;
    bool healthy() const override;

    // The instance's process group and profile folder while it runs (-1 and
    // empty otherwise), for diagnostics and tests.
    int processGroup() const;
    std::string profileFolder() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::thread starter_;
};

}  // namespace vetrano::office
