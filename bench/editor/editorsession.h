// The editor of a bundle, opened the way a host of this platform opens it:
// on Linux in a window of ours on a private Xvfb, served by our run loop; on
// Windows in a window of ours, served by this thread's message loop. The
// benchmark pumps the host's loop through it and asks what the editor's
// callbacks cost.
#pragma once

#include "vst3host/plugin_instance.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qz::bench {

class EditorSession {
public:
    using Clock = std::chrono::steady_clock;

    // Null, with the reason in why, when the editor cannot be opened.
    static std::unique_ptr<EditorSession> open(const std::string& bundle, double scale, std::string& why);
    virtual ~EditorSession() = default;

    vst3host::PluginInstance& plugin() { return *plugin_; }
    // Serves the host's loop until the time given (returns earlier when it
    // has served something).
    virtual void pump(Clock::time_point until) = 0;

    // One call of the host's loop into the editor: a run-loop callback on
    // Linux, a message to the editor's window on Windows.
    struct Call {
        Clock::time_point start;
        Clock::duration length;
        bool timer; // the editor's timer
    };
    // The calls since the last take, oldest first.
    virtual std::vector<Call> takeCalls() = 0;

    // CPU seconds the display server has used, or a negative number when it
    // is not known.
    virtual double serverCpuSeconds() = 0;

protected:
    // Loads the bundle, creates its processor and controller, and the
    // controller's editor at the scale (set first, as hosts that know it do,
    // so that the window opens at its final size).
    bool createEditor(const std::string& bundle, double scale, std::string& why);
    // Attaches the editor to parent with frame; false when it refuses.
    bool attachEditor(Steinberg::IPlugFrame& frame, void* parent, Steinberg::FIDString type, std::string& why);
    // Removes the editor and lets the plug-in go; the window goes after.
    void closeEditor();

    std::unique_ptr<vst3host::PluginInstance> plugin_;
    Steinberg::IPtr<Steinberg::IPlugView> view_;
    Steinberg::ViewRect size_;
};

// CPU seconds this process has used.
double processCpuSeconds();

} // namespace qz::bench
