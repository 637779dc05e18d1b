// JUCE's VST3 and LV2 hosting, compiled for the host tests alone. The rest of
// JUCE comes from the plug-in's shared code (built without hosting), so the
// host tests compile two format files instead of a second copy of every module.
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>

namespace juce
{
// The module's own translation unit defines this for its format files: the
// VST3 host tears a plug-in down on the message thread with it.
template <typename Callback>
void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }

    WaitableEvent completionEvent;
    MessageManager::callAsync ([&callback, &completionEvent]
                               {
                                   callback();
                                   completionEvent.signal();
                               });
    completionEvent.wait();
}
} // namespace juce

#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>
#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
