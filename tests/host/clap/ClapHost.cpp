/*
 * Plays the host's side of CLAP: loads a plug-in library, creates instances and drives them
 * through activation, audio, state, editor and destruction. An Instance passes the plug-in a
 * clap_host whose host_data points back to it, and the static callbacks reach its timers,
 * descriptors and flush counter that way. Events and state travel through context pointers to
 * vectors held on this side. A Module must outlive its Instances, because closing it unloads the
 * code they call. Apart from isValid(), raw() and the flush counter, an Instance's methods need a
 * plug-in that was created, so check isValid() first.
 */
#include "ClapHost.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <thread>
#include <vector>

namespace claphost
{
namespace
{
// Raised around calls that CLAP assigns to the audio thread, so one test thread can play both
// roles. Being thread-local, it leaves other threads' answers alone.
thread_local bool onAudioThread = false;
std::thread::id mainThread = std::this_thread::get_id();

uint32_t eventCount (const clap_input_events* list)
{
    return (uint32_t) static_cast<std::vector<clap_event_param_value>*> (list->ctx)->size();
}

// The header is the first member of the event, so the plug-in can cast the pointer back to the
// full parameter event. The pointer holds only while the vector stays unchanged.
const clap_event_header* eventAt (const clap_input_events* list, uint32_t index)
{
    return &(*static_cast<std::vector<clap_event_param_value>*> (list->ctx))[index].header;
}

// Accepts and discards what the plug-in sends during process(); flushParameters() has its own
// collector.
bool dropEvent (const clap_output_events*, const clap_event_header*) { return true; }

struct ByteStream
{
    std::vector<uint8_t> bytes;
    size_t readPosition = 0;

    static int64_t write (const clap_ostream* stream, const void* data, uint64_t size)
    {
        auto& self = *static_cast<ByteStream*> (stream->ctx);
        self.bytes.insert (self.bytes.end(), static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size);
        return (int64_t) size;
    }
    static int64_t read (const clap_istream* stream, void* data, uint64_t size)
    {
        auto& self = *static_cast<ByteStream*> (stream->ctx);
        // Hands out what is left: with 10 bytes stored, reads of 8 return 8, then 2, then 0, which
        // tells the plug-in that the stream has ended.
        const auto n = std::min<uint64_t> (size, self.bytes.size() - self.readPosition);
        std::memcpy (data, self.bytes.data() + self.readPosition, n);
        self.readPosition += n;
        return (int64_t) n;
    }
};

Instance* instanceOf (const clap_host* host) { return static_cast<Instance*> (host->host_data); }
} // namespace

Module::Module (const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call; RTLD_LOCAL keeps
    // the plug-in's symbols from resolving those of libraries loaded later.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return;
    entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr || ! entry->init (path.c_str()))
    {
        // Cleared so that the destructor skips deinit() after a failed init(); the handle is still
        // closed.
        entry = nullptr;
        return;
    }
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

Module::~Module()
{
    if (entry != nullptr)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

const clap_plugin_descriptor* Module::descriptor() const
{
    return factory != nullptr && factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
}

// The tables are static because a plug-in may keep the pointers for its whole life. They are
// shared by all instances, so each callback finds its own through the host argument.
const void* Instance::getExtension (const clap_host* host, const char* id)
{
    auto& self = *instanceOf (host);
    static const clap_host_thread_check threadCheck {
        [] (const clap_host*) { return std::this_thread::get_id() == mainThread; },
        [] (const clap_host*) { return onAudioThread; },
    };
    // A flush request is only counted, atomically since it may come from any thread; the flush
    // itself waits for a flushParameters() call.
    static const clap_host_params params {
        [] (const clap_host*, clap_param_rescan_flags) {},
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host* h) { ++instanceOf (h)->flushRequestCount; },
    };
    static const clap_host_state state { [] (const clap_host*) {} };
    static const clap_host_latency latency { [] (const clap_host*) {} };
    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host*, uint32_t, uint32_t) { return true; },
        [] (const clap_host*) { return true; },
        [] (const clap_host*) { return true; },
        [] (const clap_host*, bool) {},
    };
    // Ids start at 1 and are not reused within an instance. The stored period is not what paces
    // the calls: runMainLoop() has a beat of its own.
    static const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t period, clap_id* timerId) {
            auto& me = *instanceOf (h);
            *timerId = me.nextTimer++;
            me.timers[*timerId] = period;
            return true;
        },
        [] (const clap_host* h, clap_id timerId) { return instanceOf (h)->timers.erase (timerId) > 0; },
    };
    static const clap_host_posix_fd_support fdSupport {
        [] (const clap_host* h, int fd, clap_posix_fd_flags_t) {
            instanceOf (h)->descriptors.push_back (fd);
            return true;
        },
        [] (const clap_host*, int, clap_posix_fd_flags_t) { return true; },
        [] (const clap_host* h, int fd) {
            auto& list = instanceOf (h)->descriptors;
            list.erase (std::remove (list.begin(), list.end(), fd), list.end());
            return true;
        },
    };
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threadCheck;
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    // Returning null for a switched-off option shows the plug-in a host that lacks the extension,
    // so it has to manage without.
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0 && self.options.timerSupport)
        return &timerSupport;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && self.options.posixFdSupport)
        return &fdSupport;
    return nullptr;
}

Instance::Instance (const Module& module, HostOptions hostOptions) : options (hostOptions)
{
    // Room for 256 events in a block; a longer list would make process() allocate.
    eventStorage.reserve (256);
    host = { CLAP_VERSION, this, "morvane tests", "Ostrelle", "", "1.0",
             getExtension, [] (const clap_host*) {}, [] (const clap_host*) {}, [] (const clap_host*) {} };
    const auto* desc = module.descriptor();
    if (desc == nullptr)
        return;
    plugin = module.getFactory()->create_plugin (module.getFactory(), &host, desc->id);
    // A plug-in that fails init is destroyed here and the pointer cleared, so isValid() covers
    // every way creation can fail.
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    // The order matters: the editor goes first, then processing stops and the plug-in is
    // deactivated, as CLAP wants before destroy.
    closeEditor();
    deactivate();
    plugin->destroy (plugin);
}

std::vector<clap_param_info> Instance::parameters() const
{
    std::vector<clap_param_info> list;
    if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
        for (uint32_t i = 0; i < params->count (plugin); ++i)
        {
            // A parameter whose info can't be read is left out, so the list can be shorter than
            // the plug-in's count.
            clap_param_info info {};
            if (params->get_info (plugin, i, &info))
                list.push_back (info);
        }
    return list;
}

double Instance::value (clap_id id) const
{
    // Stays the answer when the plug-in has no params extension.
    double result = -1.0;
    if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->get_value (plugin, id, &result);
    return result;
}

std::string Instance::text (clap_id id, double v) const
{
    char buffer[256] = {};
    if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->value_to_text (plugin, id, v, buffer, sizeof (buffer));
    return buffer;
}

bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    // The minimum of 1 frame lets a caller split blocks freely, such as 512 into 300 and 212.
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    return active;
}

void Instance::deactivate()
{
    // The flags make a second call do nothing. A thread that runs process() must have finished
    // before this is called.
    if (processing)
    {
        onAudioThread = true;
        plugin->stop_processing (plugin);
        onAudioThread = false;
    }
    processing = false;
    if (active)
        plugin->deactivate (plugin);
    active = false;
}

bool Instance::process (float* left, float* right, uint32_t frames, const std::vector<ParamEvent>& events)
{
    onAudioThread = true;
    // Started with the first block instead of in activate(), because CLAP expects this call on the
    // audio thread.
    if (! processing)
        processing = plugin->start_processing (plugin);

    // Storage reserved up front: the host allocates nothing while processing either.
    auto& list = eventStorage;
    list.clear();
    for (const auto& e : events)
    {
        clap_event_param_value event {};
        // The time is a sample offset within this block. Events are passed on in the order given,
        // and CLAP expects them sorted by time.
        event.header = { sizeof (event), e.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
        event.param_id = e.id;
        // In CLAP -1 matches anything, so the four fields address the parameter as a whole and no
        // single note.
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
        event.value = e.value;
        list.push_back (event);
    }
    const clap_input_events in { &list, eventCount, eventAt };
    const clap_output_events out { nullptr, dropEvent };

    float* inputs[] = { left, right };
    float* outputs[] = { left, right };
    clap_audio_buffer input { inputs, nullptr, 2, 0, 0 };
    clap_audio_buffer output { outputs, nullptr, 2, 0, 0 };
    // The steady time is the number of frames before this block: 0, 512, 1024 for blocks of 512.
    // The null transport means a free-running host.
    clap_process process { (int64_t) steadyTime, frames, nullptr, &input, &output, 1, 1, &in, &out };
    steadyTime += frames;
    const auto status = plugin->process (plugin, &process);
    onAudioThread = false;
    return status != CLAP_PROCESS_ERROR;
}

std::map<clap_id, double> Instance::flushParameters()
{
    std::map<clap_id, double> values;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return values;
    // Nothing is sent in; the call only collects what the plug-in has to report. If an id comes
    // twice, the later value wins.
    std::vector<clap_event_param_value> none;
    const clap_input_events in { &none, eventCount, eventAt };
    const clap_output_events out { &values, [] (const clap_output_events* list, const clap_event_header* event) {
        if (event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_PARAM_VALUE)
        {
            const auto* change = reinterpret_cast<const clap_event_param_value*> (event);
            (*static_cast<std::map<clap_id, double>*> (list->ctx))[change->param_id] = change->value;
        }
        return true;
    } };
    params->flush (plugin, &in, &out);
    return values;
}

std::vector<uint8_t> Instance::saveState() const
{
    ByteStream stream;
    const clap_ostream out { &stream, ByteStream::write };
    // An empty result means the plug-in has no state extension or its save failed.
    if (const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE); state == nullptr || ! state->save (plugin, &out))
        return {};
    return stream.bytes;
}

bool Instance::loadState (const std::vector<uint8_t>& bytes)
{
    ByteStream stream { bytes, 0 };
    const clap_istream in { &stream, ByteStream::read };
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &in);
}

uint32_t Instance::tail() const
{
    const auto* tailExtension = extension<clap_plugin_tail> (CLAP_EXT_TAIL);
    return tailExtension != nullptr ? tailExtension->get (plugin) : 0;
}

uint32_t Instance::latency() const
{
    const auto* latencyExtension = extension<clap_plugin_latency> (CLAP_EXT_LATENCY);
    return latencyExtension != nullptr ? latencyExtension->get (plugin) : 0;
}

bool Instance::openEditor (unsigned long parentWindow, uint32_t& width, uint32_t& height)
{
    const auto* gui = extension<clap_plugin_gui> (CLAP_EXT_GUI);
    if (gui == nullptr || ! gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false)
        || ! gui->create (plugin, CLAP_WINDOW_API_X11, false))
        return false;
    // Set as soon as create succeeds, so closeEditor() still destroys the editor if sizing,
    // embedding or showing it fails below.
    editorOpen = true;
    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parentWindow;
    return gui->get_size (plugin, &width, &height) && gui->set_parent (plugin, &window) && gui->show (plugin);
}

void Instance::closeEditor()
{
    if (! editorOpen)
        return;
    if (const auto* gui = extension<clap_plugin_gui> (CLAP_EXT_GUI))
    {
        gui->hide (plugin);
        gui->destroy (plugin);
    }
    editorOpen = false;
}

void Instance::runMainLoop (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    auto timersDue = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end)
    {
        // Rebuilt on each pass, since callbacks may add or remove descriptors; looping over this
        // copy keeps such changes from upsetting the iteration. With no descriptors, poll just
        // waits out its 10 ms.
        std::vector<pollfd> watched;
        for (int fd : descriptors)
            watched.push_back ({ fd, POLLIN, 0 });
        ::poll (watched.data(), watched.size(), 10);
        if (const auto* fdSupport = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT))
            for (const auto& p : watched)
                if (p.revents != 0)
                    fdSupport->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);
        if (std::chrono::steady_clock::now() >= timersDue)
        {
            // All timers share a 20 ms beat. Advancing from the due time instead of the current
            // time makes up for late passes: one that is 50 ms late is followed by beats on the
            // next passes until it has caught up.
            timersDue += std::chrono::milliseconds (20);
            // Iterates a copy of the map, because a timer callback may register or unregister
            // timers.
            if (const auto* timerSupport = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT))
                for (const auto& [id, period] : std::map<clap_id, uint32_t> (timers))
                    timerSupport->on_timer (plugin, id);
        }
        if (! options.timerSupport && ! options.posixFdSupport)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// Returns 3 if the module didn't load, 4 if the busy instance couldn't start, 5 if the tested
// instance is invalid and 6 if it lists no parameters.
int runCreateDestroyRound (const std::string& modulePath, const CreateDestroyRound& round)
{
    // Declared first so that it is destroyed last, after both instances.
    Module module (modulePath);
    if (! module.isLoaded())
        return 3;

    std::unique_ptr<Instance> busy;
    std::atomic<bool> stopAudio { false };
    std::thread audio;
    if (round.anotherInstanceProcesses)
    {
        busy = std::make_unique<Instance> (module, round.options);
        if (! busy->isValid() || ! busy->activate (48000.0, 256))
            return 4;
        audio = std::thread ([&] {
            std::vector<float> left (256, 0.1f), right (256, -0.1f);
            while (! stopAudio.load())
                busy->process (left.data(), right.data(), 256);
        });
    }

    // Kept in a variable instead of returning early: destroying a std::thread that hasn't been
    // joined would terminate the process.
    int status = 0;
    {
        // The inner scope destroys this instance while the other one, if there is one, is still
        // processing.
        Instance instance (module, round.options);
        if (! instance.isValid())
            status = 5;
        else
        {
            // What a scan reads.
            instance.raw()->get_extension (instance.raw(), CLAP_EXT_AUDIO_PORTS);
            if (instance.parameters().empty())
                status = 6;
            if (round.delayMilliseconds > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (round.delayMilliseconds));
        }
    }

    if (busy != nullptr)
    {
        // The thread must have left process() before the busy instance is destroyed on this one.
        stopAudio = true;
        audio.join();
        busy.reset();
    }
    return status;
}
} // namespace claphost
