#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A small LV2 host on Debian's lilv, driving the bundle as jalv or Ardour do:
// URID map, block-size options, the control atom ports, presets from the world.
namespace lilvhost
{
class Instance;

class Host
{
public:
    // Loads the bundle folder (absolute path) and finds the plug-in by its URI.
    Host (const std::string& bundleFolder, const std::string& pluginUri);
    ~Host();

    bool foundPlugin() const noexcept { return plugin != nullptr; }
    // The labels of the presets the bundle lists, in the order lilv gives them.
    std::vector<std::string> presetLabels() const;
    std::unique_ptr<Instance> instantiate (double sampleRate, int maxBlockSize);
    // Restores the preset with this label into the instance, as a host's preset menu does.
    bool loadPreset (Instance&, const std::string& label);
    // Saves one instance's state and restores it into another, as a host's session does.
    bool copyState (Instance& from, Instance& to);
    // The properties the description offers hosts as writable controls.
    std::vector<std::string> writableProperties() const;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID) const;

private:
    friend class Instance;
    // Calls visit (preset, label) for each preset of the plug-in until it returns false.
    template <typename Visit>
    void forEachPreset (Visit&&) const;
    static LV2_URID mapCallback (LV2_URID_Map_Handle, const char*);
    static const char* unmapCallback (LV2_URID_Unmap_Handle, LV2_URID);

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::vector<std::string> uris { "" }; // URID 0 is no URID
    LV2_URID_Map mapFeatureData { this, mapCallback };
    LV2_URID_Unmap unmapFeatureData { this, unmapCallback };
};

class Instance
{
public:
    Instance (Host&, LilvInstance*, int maxBlockSize);
    ~Instance();

    bool isValid() const noexcept { return instance != nullptr; }
    void activate();
    void deactivate();

    // Queues a patch:Get (of one property, or of all when none is given) for the next run.
    void askForValues (std::optional<std::string> propertyUri = std::nullopt);
    // Queues a patch:Set of a parameter's plain value for the next run.
    void setValue (const std::string& propertyUri, float value);
    // One block of stereo audio in place; returns the patch:Set values the
    // plug-in sent in it, by property URI.
    std::map<std::string, float> run (float* left, float* right, int numSamples);

    LilvInstance* raw() noexcept { return instance; }

private:
    void writeInput();

    Host& host;
    LilvInstance* instance = nullptr;
    int maxBlockSize;
    std::vector<float> inLeft, inRight, outLeft, outRight;
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    static constexpr size_t atomCapacity = 65536;
    std::vector<uint8_t> atomIn, atomOut;
    LV2_Atom_Forge forge;
    struct Message
    {
        LV2_URID type;
        std::optional<std::string> property;
        float value;
    };
    std::vector<Message> pending;
};
} // namespace lilvhost
