#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

// The VST3 plug-in compatibility interface, which newer SDKs declare and the SDK
// of Debian's JUCE 7.0.5 (3.7.2) does not. A host asks an instance of the
// "Plugin Compatibility Class" for a JSON document naming, for each plug-in
// class of the module, the older class IDs it replaces.
namespace morvane::vst3
{
class IPluginCompatibility : public Steinberg::FUnknown
{
public:
    virtual Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) = 0;
};

static const Steinberg::TUID IPluginCompatibility_iid = INLINE_UID (0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);

inline constexpr const char* pluginCompatibilityClass = "Plugin Compatibility Class";

// Class IDs: the framework's prefixes, then the manufacturer and plug-in codes.
static const Steinberg::TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D, 0x4F737472, 0x4D72766E);
} // namespace morvane::vst3
