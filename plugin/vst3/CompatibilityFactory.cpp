// Wraps JUCE's VST3 plug-in factory to add the plug-in compatibility class, which
// JUCE 7.0.5's wrapper does not provide. The build renames JUCE's factory entry
// point to juceGetPluginFactory; this file exports the real GetPluginFactory.
#include "PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#undef GetPluginFactory

// The wrapper below takes over the reference that comes with this pointer and gives it up in its
// destructor.
extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
using namespace Steinberg;

// Array parameters are really pointers, so the size is taken from the type; sizeof (a) would give
// the size of a pointer.
bool sameId (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// N is deduced from the destination array, so the limit cannot disagree with the field. strncpy
// writes no terminator when the source fills the space, hence the explicit zero: a 70-character
// text in a 64-byte field keeps its first 63.
template <size_t N>
void copyString (char8 (&target)[N], const char* source)
{
    std::strncpy (target, source, N - 1);
    target[N - 1] = 0;
}

// Widens byte by byte, which is right for ASCII but does not decode UTF-8. The step through
// unsigned char keeps bytes above 127 from turning into large sign-extended values. The loop stops
// one short of N to leave room for the zero.
template <size_t N>
void copyString (char16 (&target)[N], const char* source)
{
    size_t i = 0;
    for (; i + 1 < N && source[i] != 0; ++i)
        target[i] = (char16) (unsigned char) source[i];
    target[i] = 0;
}

// Reference counting shared by the two objects below.
class RefCounted
{
protected:
    uint32 addReference() { return ++references; }
    uint32 removeReference()
    {
        // The result of the decrement is kept, because the member may not be read after the
        // delete. Of two threads releasing at once, just one sees 0.
        const auto remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }
    // Virtual so that `delete this` runs the derived destructor, which for the factory releases
    // the wrapped interfaces.
    virtual ~RefCounted() = default;

    // The common queryInterface answer: hand out `self` with a new reference, or nothing.
    tresult answerQuery (bool supported, void* self, void** object)
    {
        if (! supported)
        {
            *object = nullptr;
            return kNoInterface;
        }
        // The receiver owns this reference and must release it.
        addReference();
        *object = self;
        return kResultOk;
    }

private:
    // Starts at one: whoever creates the object holds the first reference.
    std::atomic<uint32> references { 1 };
};

// Answers that the plug-in replaces no older plug-ins: an empty list. (An entry
// must name at least one replaced class, so none is written while there is none.)
class CompatibilityInfo final : public morvane::vst3::IPluginCompatibility, private RefCounted
{
public:
    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;
        static constexpr char json[] = "[]";
        // sizeof counts the closing zero, so "[]" gives 3 - 1 = 2 bytes. A stream that takes fewer
        // than these counts as a failure below.
        constexpr int32 size = sizeof (json) - 1;
        int32 written = 0;
        return stream->write (const_cast<char*> (json), size, &written) == kResultOk && written == size ? kResultOk
                                                                                                        : kResultFalse;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        // The cast picks the interface's address before it becomes a void pointer, after which no
        // adjustment for the second base class is possible.
        return answerQuery (sameId (interfaceId, FUnknown_iid) || sameId (interfaceId, morvane::vst3::IPluginCompatibility_iid),
                            static_cast<morvane::vst3::IPluginCompatibility*> (this), object);
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return removeReference(); }
};

// JUCE's factory with one more class after its component and controller.
class CompatibilityFactory final : public IPluginFactory3, private RefCounted
{
public:
    // Takes over the caller's reference to juceFactory, which must not be null. The newer
    // interfaces are queried once and kept; one that stays null is unsupported, and the methods
    // that need it answer kNotImplemented.
    explicit CompatibilityFactory (IPluginFactory* juceFactory) : inner (juceFactory)
    {
        inner->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&inner2));
        inner->queryInterface (IPluginFactory3_iid, reinterpret_cast<void**> (&inner3));
    }

    ~CompatibilityFactory() override
    {
        // Each successful query in the constructor added a reference, so each pointer is released
        // separately.
        if (inner3 != nullptr)
            inner3->release();
        if (inner2 != nullptr)
            inner2->release();
        inner->release();
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override { return inner->getFactoryInfo (info); }
    // The added class sits right after the inner ones: with two of those, the count is 3 and its
    // index is 2. Any other index, even one out of range, goes to the inner factory for its
    // answer.
    int32 PLUGIN_API countClasses() override { return inner->countClasses() + 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (index != compatibilityIndex())
            return inner->getClassInfo (index, info);
        *info = PClassInfo {}; // the SDK's constructor zeroes every field
        std::memcpy (info->cid, morvane::vst3::compatibilityClassId, sizeof (TUID));
        info->cardinality = PClassInfo::kManyInstances;
        copyString (info->category, morvane::vst3::pluginCompatibilityClass);
        copyString (info->name, "Morvane");
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        if (index != compatibilityIndex())
            return inner2 != nullptr ? inner2->getClassInfo2 (index, info) : kNotImplemented;
        describeCompatibilityClass (*info);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        if (index != compatibilityIndex())
            return inner3 != nullptr ? inner3->getClassInfoUnicode (index, info) : kNotImplemented;
        describeCompatibilityClass (*info);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** object) override
    {
        // Despite the string type, cid is compared as the raw bytes of a class ID and need not end
        // in a zero.
        if (! sameId (reinterpret_cast<const char*> (cid), morvane::vst3::compatibilityClassId))
            return inner->createInstance (cid, interfaceId, object);
        // The count goes 1 on creation, 2 when the query succeeds and 1 after the release, which
        // leaves the host as sole owner. If the interface is not supported, the release takes it
        // from 1 to 0 and deletes the object, and the host gets a null pointer with the error.
        auto* info = new CompatibilityInfo();
        const auto result = info->queryInterface (reinterpret_cast<const char*> (interfaceId), object);
        info->release();
        return result;
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext (context) : kNotImplemented;
    }

    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        // IPluginFactory3 is offered only if the inner factory has it, since getClassInfoUnicode
        // and setHostContext pass through to that.
        const bool supported = sameId (interfaceId, FUnknown_iid) || sameId (interfaceId, IPluginFactory_iid)
                               || sameId (interfaceId, IPluginFactory2_iid)
                               || (sameId (interfaceId, IPluginFactory3_iid) && inner3 != nullptr);
        // The factory interfaces derive from one another in a single line, so this one pointer
        // serves for all four IDs.
        return answerQuery (supported, static_cast<IPluginFactory3*> (this), object);
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return removeReference(); }

private:
    // Asked anew each time, so the index stays in step with countClasses.
    int32 compatibilityIndex() { return inner->countClasses(); }

    // PClassInfo2 and PClassInfoW hold the same fields in 8- and 16-bit text.
    template <typename Info>
    static void describeCompatibilityClass (Info& info)
    {
        info = Info {}; // the SDK's constructors zero every field
        std::memcpy (info.cid, morvane::vst3::compatibilityClassId, sizeof (TUID));
        info.cardinality = PClassInfo::kManyInstances;
        // The overload follows the field's type: category is 8-bit in both structures, while name,
        // vendor and the versions are 16-bit in PClassInfoW.
        copyString (info.category, morvane::vst3::pluginCompatibilityClass);
        copyString (info.name, "Morvane");
        copyString (info.vendor, "Ostrelle");
        copyString (info.version, MORVANE_VERSION);
        copyString (info.sdkVersion, kVstVersionString);
    }

    IPluginFactory* inner;
    IPluginFactory2* inner2 = nullptr;
    IPluginFactory3* inner3 = nullptr;
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    // Null is passed on, as the wrapper's constructor calls through the pointer at once. Otherwise
    // the caller owns the new wrapper's first reference.
    auto* juceFactory = juceGetPluginFactory();
    return juceFactory != nullptr ? new CompatibilityFactory (juceFactory) : nullptr;
}
