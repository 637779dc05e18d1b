// Reads the VST3 factory of the built bundle directly, as a host's scanner does.
#include "HostedPlugin.h"
#include "vst3/PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <string>

namespace
{
using namespace Steinberg;

// A growing in-memory stream for the compatibility document.
class MemoryStream final : public IBStream
{
public:
    // The stream only collects: a test reads the result from the text member, so reading back and
    // seeking are refused.
    tresult PLUGIN_API read (void*, int32, int32*) override { return kNotImplemented; }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* written) override
    {
        // Bytes are taken by length, not up to a terminator, and successive writes join in order.
        // The caller may pass null for written when it does not want the count.
        text.append (static_cast<const char*> (buffer), (size_t) numBytes);
        if (written != nullptr)
            *written = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64, int32, int64*) override { return kNotImplemented; }
    // Writes only go to the end, so the position is the number of bytes collected so far.
    tresult PLUGIN_API tell (int64* position) override
    {
        *position = (int64) text.size();
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface (const TUID, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    // The counts are constants because the stream lives on the test's stack: release deletes
    // nothing, and the stream must outlive the call it is passed to.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::string text;
};

// Lays out each word with its highest byte first, whatever the machine's byte order: 0xABCDEF01
// becomes AB, CD, EF, 01. At most four words fit in the 16 bytes; fewer leave zeros at the end.
std::array<unsigned char, 16> idBytes (std::initializer_list<std::uint32_t> words)
{
    std::array<unsigned char, 16> bytes {};
    size_t i = 0;
    for (auto word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes[i++] = (unsigned char) (word >> shift);
    return bytes;
}

// A TUID parameter arrives as a plain pointer, so comparing two would compare addresses and sizeof
// would not give 16. The copy into an array makes the ids comparable by value.
std::array<unsigned char, 16> idBytes (const TUID cid)
{
    std::array<unsigned char, 16> bytes {};
    std::memcpy (bytes.data(), cid, 16);
    return bytes;
}

// Holds the loaded library and its factory for one test. A step that fails leaves the later
// pointers null instead of throwing, so each test checks the pointer it needs first.
struct Module
{
    Module()
    {
        const auto binary = juce::File (hosted::bundlePath()).getChildFile ("Contents/x86_64-linux/Morvane.so");
        // RTLD_NOW resolves the functions at load, so a missing symbol shows up here as a null
        // handle and not in the middle of a test.
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        // The entry function has to run before the factory is requested, and it receives the
        // handle that dlopen returned.
        if (auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry")))
            entry (handle);
        if (auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory")))
        {
            factory = getFactory();
            // This gives a second reference, which the destructor releases separately from the
            // first.
            if (factory != nullptr)
                factory->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2));
        }
    }
    // The order matters: interfaces are released while their code is still mapped, then the
    // module's exit function runs, and dlclose comes last. A test must therefore release its own
    // objects before its Module goes out of scope.
    ~Module()
    {
        if (factory2 != nullptr)
            factory2->release();
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
            dlclose (handle);
        }
    }
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
    IPluginFactory2* factory2 = nullptr;
};
} // namespace

TEST (HostDescriptor, FactoryReportsTheThreeClassesWithTheirIds)
{
    Module module;
    // A non-null factory2 implies that the library loaded and gave a factory, so factory needs no
    // check of its own below.
    ASSERT_NE (module.factory2, nullptr) << dlerror();

    PFactoryInfo factoryInfo {};
    ASSERT_EQ (module.factory->getFactoryInfo (&factoryInfo), kResultOk);
    EXPECT_STREQ (factoryInfo.vendor, "Ostrelle");
    EXPECT_NE (factoryInfo.flags & PFactoryInfo::kUnicode, 0);

    ASSERT_EQ (module.factory->countClasses(), 3);
    // The three ids share their first, third and fourth words, so only the second is listed here.
    struct Expected { const char* category; const char* subCategories; std::uint32_t secondWord; };
    const Expected expected[] = { { "Audio Module Class", "Fx", 0x9182FAEB },
                                  { "Component Controller Class", "Fx", 0x1234ABCD },
                                  { "Plugin Compatibility Class", "", 0xC0DEF00D } };
    // Classes are compared by index, so their order is fixed too: the program list test takes
    // class 0 as the audio component.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].category);
        PClassInfo2 info {};
        ASSERT_EQ (module.factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_STREQ (info.subCategories, expected[i].subCategories);
        EXPECT_STREQ (info.name, "Morvane");
        EXPECT_STREQ (info.vendor, "Ostrelle");
        EXPECT_STREQ (info.version, MORVANE_VERSION);
        EXPECT_STREQ (info.sdkVersion, "VST 3.7.2");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (idBytes (info.cid), idBytes ({ 0xABCDEF01, expected[i].secondWord, 0x4F737472, 0x4D72766E }));
    }
}

// The document must parse under the VST3 SDK's rule: every entry names its new
// class and at least one old one. Replacing nothing, the plug-in lists no entry.
TEST (HostDescriptor, CompatibilityClassReplacesNothingInAFormTheSdkAccepts)
{
    Module module;
    ASSERT_NE (module.factory, nullptr);
    morvane::vst3::IPluginCompatibility* compatibility = nullptr;
    // Class and interface ids travel as raw 16-byte arrays; the casts only satisfy the FIDString
    // type, and neither is a readable string.
    ASSERT_EQ (module.factory->createInstance (reinterpret_cast<FIDString> (morvane::vst3::compatibilityClassId),
                                               reinterpret_cast<FIDString> (morvane::vst3::IPluginCompatibility_iid),
                                               reinterpret_cast<void**> (&compatibility)),
               kResultOk);
    ASSERT_NE (compatibility, nullptr);
    MemoryStream stream;
    EXPECT_EQ (compatibility->getCompatibilityJSON (&stream), kResultOk);
    // The text is already in the stream, so the object can go before parsing, and it goes while
    // the module is still loaded.
    compatibility->release();

    auto json = juce::JSON::parse (juce::String (stream.text));
    // Text that does not parse also has size 0, so the array check is what tells a valid empty
    // list from a broken document.
    ASSERT_TRUE (json.isArray());
    EXPECT_EQ (json.size(), 0);
    for (int i = 0; i < json.size(); ++i)
    {
        EXPECT_FALSE (json[i]["New"].toString().isEmpty());
        ASSERT_TRUE (json[i]["Old"].isArray());
        EXPECT_GT (json[i]["Old"].size(), 0);
    }
}

// What a validator reads: every program of every program list has a name.
TEST (HostDescriptor, ProgramListHasNoUnnamedProgram)
{
    Module module;
    ASSERT_NE (module.factory, nullptr);
    PClassInfo component {};
    ASSERT_EQ (module.factory->getClassInfo (0, &component), kResultOk);
    Vst::IComponent* instance = nullptr;
    ASSERT_EQ (module.factory->createInstance (component.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&instance)),
               kResultOk);
    ASSERT_NE (instance, nullptr);
    // The component is initialised, without a host context, before it is asked for its units;
    // terminate below is the matching call.
    instance->initialize (nullptr);
    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (instance->queryInterface (Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)), kResultOk);

    int programs = 0;
    // The programs counter advances with the inner loop but is not reset per list, so it ends as
    // the total over the lists. With no list at all it stays 0 and the final check fails.
    for (int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Vst::ProgramListInfo info {};
        ASSERT_EQ (units->getProgramListInfo (list, info), kResultOk);
        for (int32 program = 0; program < info.programCount; ++program, ++programs)
        {
            Vst::String128 name {};
            // Names are requested by the list's own id, which need not equal its index.
            ASSERT_EQ (units->getProgramName (info.id, program, name), kResultOk);
            EXPECT_NE (name[0], 0) << "list " << list << ", program " << program;
        }
    }
    EXPECT_EQ (programs, 1);
    // The units pointer is a separate reference to release; the component is terminated before its
    // last reference is given up.
    units->release();
    instance->terminate();
    instance->release();
}

// Checks the same strings after JUCE's hosting has read them. The category expected here is the
// component's sub-category, "Fx", not "Audio Module Class".
TEST (HostDescriptor, HostListsNameVendorVersionAndCategory)
{
    const auto description = hosted::describe();
    EXPECT_EQ (description.name, "Morvane");
    EXPECT_EQ (description.manufacturerName, "Ostrelle");
    EXPECT_EQ (description.version, MORVANE_VERSION);
    EXPECT_EQ (description.category, "Fx");
}
