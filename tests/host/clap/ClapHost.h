#pragma once

#include <clap/clap.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small CLAP host, written against the CLAP headers alone: it loads a .clap,
// creates instances, feeds them audio and parameter events, saves and loads their
// state and embeds their editor in an X11 window, with or without offering the
// plug-in timers and file descriptors.
namespace claphost
{
struct HostOptions
{
    bool timerSupport = true;
    bool posixFdSupport = true;
};

class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();

    bool isLoaded() const noexcept { return factory != nullptr; }
    const clap_plugin_descriptor* descriptor() const;
    const clap_plugin_factory* getFactory() const noexcept { return factory; }

private:
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;
};

struct ParamEvent
{
    uint32_t time;
    clap_id id;
    double value;
};

class Instance
{
public:
    Instance (const Module&, HostOptions = {});
    ~Instance();

    bool isValid() const noexcept { return plugin != nullptr; }
    const clap_plugin* raw() const noexcept { return plugin; }

    std::vector<clap_param_info> parameters() const;
    double value (clap_id) const;
    std::string text (clap_id, double value) const;

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    // One block of stereo audio in place, with parameter events (times in the block).
    bool process (float* left, float* right, uint32_t frames, const std::vector<ParamEvent>& events = {});

    // The parameter values the plug-in hands the host when it flushes outside
    // processing (what it asked for with request_flush), by id.
    std::map<clap_id, double> flushParameters();
    // How often the plug-in asked for a flush, from any thread.
    int flushRequests() const noexcept { return flushRequestCount.load(); }

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>&);
    uint32_t tail() const;
    uint32_t latency() const;

    // The editor, embedded in an X11 window of the given parent.
    bool openEditor (unsigned long parentWindow, uint32_t& width, uint32_t& height);
    void closeEditor();
    // Lets the plug-in run its timers and descriptors for a while, as a host's
    // main loop would (when it offered them).
    void runMainLoop (int milliseconds);

private:
    static const void* getExtension (const clap_host*, const char* id);
    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    HostOptions options;
    clap_host host {};
    const clap_plugin* plugin = nullptr;
    bool active = false, processing = false, editorOpen = false;
    std::map<clap_id, uint32_t> timers; // id -> period
    std::vector<int> descriptors;
    std::vector<clap_event_param_value> eventStorage;
    clap_id nextTimer = 1;
    uint64_t steadyTime = 0;
    std::atomic<int> flushRequestCount { 0 };
};

// What a host does when it scans or inserts a plug-in: load the module, create an
// instance, init it, read what it offers, destroy it, at once or after a moment;
// optionally while another instance processes audio. Returns 0 when all went well.
struct CreateDestroyRound
{
    HostOptions options;
    int delayMilliseconds = 0;
    bool anotherInstanceProcesses = false;
};
int runCreateDestroyRound (const std::string& modulePath, const CreateDestroyRound&);
} // namespace claphost
