// placeholder so the library is never empty
namespace mv { int dspLibraryVersion() { return 1; } }
