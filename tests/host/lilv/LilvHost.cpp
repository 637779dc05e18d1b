/*
 * Loads one LV2 bundle through lilv, creates plug-in instances from it and runs them block by
 * block. A Host owns the lilv world and the URID table, and each Instance borrows both, so the
 * Host must outlive its instances. Parameter traffic goes through the atom ports: requests wait in
 * a queue, the next run forges them into the input sequence, and the values the plug-in sends back
 * in that block are the run's result. Presets and session state bypass this queue and are restored
 * directly into the lilv instance.
 */
#include "LilvHost.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>

#include <algorithm>
#include <cstring>

namespace lilvhost
{
namespace
{
// For nodes the caller owns. Nodes borrowed from a collection, such as those from lilv_nodes_get,
// stay raw pointers, because the collection frees them.
struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;
} // namespace

Host::Host (const std::string& bundleFolder, const std::string& pluginUri)
{
    world = lilv_world_new();
    // A bundle URI has to end in a slash, so the folder "/x/m.lv2" is passed as "/x/m.lv2/".
    Node bundle (lilv_new_file_uri (world, nullptr, (bundleFolder + "/").c_str()));
    lilv_world_load_bundle (world, bundle.get());
    Node uri (lilv_new_uri (world, pluginUri.c_str()));
    // Stays null when the bundle has no plug-in with this URI, which foundPlugin() reports. The
    // plug-in belongs to the world and is never freed by itself.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri.get());
}

Host::~Host() { lilv_world_free (world); }

// A URID is the string's index in uris. Entry 0 is taken from the start, so the first new URI gets
// 1 and the next 2. Entries are never removed or reordered, which keeps URIDs already handed out
// valid.
LV2_URID Host::map (const char* uri)
{
    const auto found = std::find (uris.begin(), uris.end(), uri);
    if (found != uris.end())
        return (LV2_URID) (found - uris.begin());
    uris.emplace_back (uri);
    return (LV2_URID) (uris.size() - 1);
}

const char* Host::unmap (LV2_URID urid) const { return urid < uris.size() ? uris[urid].c_str() : nullptr; }

// The handle is the Host's own address, stored in the feature data when it was constructed, so a
// Host must stay at one address while plug-ins can call back.
LV2_URID Host::mapCallback (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Host*> (handle)->map (uri); }

const char* Host::unmapCallback (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    return static_cast<Host*> (handle)->unmap (urid);
}

// The node passed to visit is valid only during the call, since the collection is freed at the
// end.
template <typename Visit>
void Host::forEachPreset (Visit&& visit) const
{
    Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
    Node label (lilv_new_uri (world, LILV_NS_RDFS "label"));
    LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass.get());
    LILV_FOREACH (nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get (presets, i);
        // A preset's label can sit in a separate file that the bundle only refers to, so the
        // resource is loaded before the label is looked up.
        lilv_world_load_resource (world, preset);
        LilvNodes* names = lilv_world_find_nodes (world, preset, label.get(), nullptr);
        // Copied into a string before the nodes that hold the text are freed. A preset without a
        // label gets an empty name.
        const std::string name = names != nullptr && lilv_nodes_size (names) > 0 ? lilv_node_as_string (lilv_nodes_get_first (names)) : "";
        lilv_nodes_free (names);
        // Leaves the loop rather than the function, so that the collection is still freed.
        if (! visit (preset, name))
            break;
    }
    lilv_nodes_free (presets);
}

std::vector<std::string> Host::presetLabels() const
{
    std::vector<std::string> labels;
    forEachPreset ([&labels] (const LilvNode*, const std::string& name) {
        labels.push_back (name);
        return true;
    });
    return labels;
}

bool Host::loadPreset (Instance& instance, const std::string& wanted)
{
    bool loaded = false;
    forEachPreset ([&] (const LilvNode* preset, const std::string& name) {
        if (name != wanted)
            return true;
        if (LilvState* state = lilv_state_new_from_world (world, &mapFeatureData, preset))
        {
            // With no port-value callback, only what the plug-in's own state interface restores
            // takes effect.
            lilv_state_restore (state, instance.raw(), nullptr, nullptr, 0, nullptr);
            lilv_state_free (state);
            loaded = true;
        }
        // Stops at the first match, even if its state could not be created; loaded then stays
        // false.
        return false;
    });
    return loaded;
}

bool Host::copyState (Instance& from, Instance& to)
{
    const LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, nullptr };
    // No port-value getter and no directories are given, so the state holds the properties the
    // plug-in saves itself and no control port values.
    LilvState* state = lilv_state_new_from_instance (plugin, from.raw(), &mapFeatureData, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, 0, features);
    if (state == nullptr)
        return false;
    lilv_state_restore (state, to.raw(), nullptr, nullptr, 0, features);
    lilv_state_free (state);
    return true;
}

std::vector<std::string> Host::writableProperties() const
{
    std::vector<std::string> properties;
    Node writable (lilv_new_uri (world, "http://lv2plug.in/ns/ext/patch#writable"));
    LilvNodes* values = lilv_plugin_get_value (plugin, writable.get());
    LILV_FOREACH (nodes, i, values)
        properties.emplace_back (lilv_node_as_uri (lilv_nodes_get (values, i)));
    lilv_nodes_free (values);
    return properties;
}

std::unique_ptr<Instance> Host::instantiate (double sampleRate, int maxBlockSize)
{
    // The options carry pointers to these values, and static storage keeps the addresses valid
    // after this function returns. Every call writes the same pair.
    static int32_t blockLength;
    static int32_t sequenceSize;
    blockLength = maxBlockSize;
    // Equal to atomCapacity, the size of the buffers behind the atom ports; change the two
    // together.
    sequenceSize = 65536;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), map (LV2_ATOM__Int), &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &mapFeatureData };
    const LV2_Feature unmapFeature { LV2_URID__unmap, &unmapFeatureData };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };
    auto* raw = lilv_plugin_instantiate (plugin, sampleRate, features);
    // A failed instantiation still yields an Instance, holding null. Callers check isValid()
    // before they activate or run it.
    return std::make_unique<Instance> (*this, raw, maxBlockSize);
}

Instance::Instance (Host& h, LilvInstance* i, int blockSize)
    : host (h), instance (i), maxBlockSize (blockSize), inLeft ((size_t) blockSize), inRight ((size_t) blockSize),
      outLeft ((size_t) blockSize), outRight ((size_t) blockSize), atomIn (atomCapacity), atomOut (atomCapacity)
{
    if (instance == nullptr)
        return;
    lv2_atom_forge_init (&forge, &host.mapFeatureData);
    auto portIndex = [this] (const char* symbol)
    {
        Node node (lilv_new_string (host.world, symbol));
        const LilvPort* port = lilv_plugin_get_port_by_symbol (host.plugin, node.get());
        return port != nullptr ? lilv_port_get_index (host.plugin, port) : UINT32_MAX;
    };
    // The plug-in keeps these addresses, so the vectors must not be resized and the Instance must
    // not move once connected.
    const std::pair<const char*, void*> connections[] = {
        { "audio_in_1", inLeft.data() },   { "audio_in_2", inRight.data() }, { "audio_out_1", outLeft.data() },
        { "audio_out_2", outRight.data() }, { "in", atomIn.data() },        { "out", atomOut.data() },
        { "latency", &latency },           { "freeWheeling", &freeWheeling }, { "enabled", &enabled },
    };
    // A symbol the plug-in does not have gives UINT32_MAX and is skipped.
    for (const auto& [symbol, buffer] : connections)
        if (const auto index = portIndex (symbol); index != UINT32_MAX)
            lilv_instance_connect_port (instance, index, buffer);
}

Instance::~Instance()
{
    if (instance != nullptr)
        lilv_instance_free (instance);
}

void Instance::activate() { lilv_instance_activate (instance); }
void Instance::deactivate() { lilv_instance_deactivate (instance); }

void Instance::askForValues (std::optional<std::string> propertyUri)
{
    pending.push_back ({ host.map (LV2_PATCH__Get), std::move (propertyUri), 0.0f });
}

void Instance::setValue (const std::string& propertyUri, float value)
{
    pending.push_back ({ host.map (LV2_PATCH__Set), propertyUri, value });
}

// Rebuilds the whole input sequence for each block. With nothing pending it still writes an empty
// one, so the previous block's messages are not delivered again.
void Instance::writeInput()
{
    lv2_atom_forge_set_buffer (&forge, atomIn.data(), atomIn.size());
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    for (const auto& message : pending)
    {
        // Every message is stamped with frame 0, the start of the block; they keep the order in
        // which they were queued.
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object (&forge, &object, 0, message.type);
        // A Get without a property key asks for all values.
        if (message.property)
        {
            lv2_atom_forge_key (&forge, host.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, host.map (message.property->c_str()));
        }
        if (message.type == host.map (LV2_PATCH__Set))
        {
            lv2_atom_forge_key (&forge, host.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, message.value);
        }
        // Frames close innermost first: the object here, the sequence after the loop.
        lv2_atom_forge_pop (&forge, &object);
    }
    lv2_atom_forge_pop (&forge, &sequence);
    pending.clear();
}

// numSamples must not exceed the maxBlockSize given at construction, which is the length of the
// four audio buffers.
std::map<std::string, float> Instance::run (float* left, float* right, int numSamples)
{
    writeInput();
    std::copy (left, left + numSamples, inLeft.begin());
    std::copy (right, right + numSamples, inRight.begin());
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    // Before each run the output atom announces its room to the plug-in: 65536 bytes less the
    // 8-byte atom header, 65528. The plug-in overwrites this header with its sequence, so it has
    // to be set again for every block.
    out->atom.size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
    out->atom.type = host.map (LV2_ATOM__Chunk);

    lilv_instance_run (instance, (uint32_t) numSamples);

    std::copy (outLeft.begin(), outLeft.begin() + numSamples, left);
    std::copy (outRight.begin(), outRight.begin() + numSamples, right);

    std::map<std::string, float> values;
    const LV2_URID set = host.map (LV2_PATCH__Set), property = host.map (LV2_PATCH__property),
                   value = host.map (LV2_PATCH__value), floatType = host.map (LV2_ATOM__Float);
    LV2_ATOM_SEQUENCE_FOREACH (out, event)
    {
        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        if (event->body.type != host.map (LV2_ATOM__Object) || object->body.otype != set)
            continue;
        const LV2_Atom* key = nullptr;
        const LV2_Atom* number = nullptr;
        // Keys the object lacks leave their pointers null, and the check below then drops the
        // event. The 0 ends the argument list.
        lv2_atom_object_get (object, property, &key, value, &number, 0);
        // Only float values are collected. If a property is sent twice in a block, the later value
        // replaces the earlier one.
        if (key != nullptr && number != nullptr && number->type == floatType)
            values[host.unmap (reinterpret_cast<const LV2_Atom_URID*> (key)->body)] =
                reinterpret_cast<const LV2_Atom_Float*> (number)->body;
    }
    return values;
}
} // namespace lilvhost
