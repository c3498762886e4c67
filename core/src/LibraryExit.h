// The unload work of the core library, run exactly once: when the library is
// unloaded, or at process exit before the static objects of the plug-ins it
// loaded are destroyed.
//
// At exit the C++ run time destroys static objects in the reverse order of
// their construction, so a plug-in loaded after the core would be torn down
// before the core's own clean-up could still call it. Calling PluginLoaded
// right after each plug-in is loaded registers the unload work to run before
// that plug-in's static objects go.
#pragma once

class LibraryExit {
 public:
  using Work = void (*)();

  // Sets the unload work (the library does this once, at start).
  static void SetWork(Work work);
  // Makes the unload work run, at exit, before the static objects of every
  // plug-in loaded so far are destroyed.
  static void PluginLoaded();
  // Runs the unload work unless it already ran.
  static void Run();
  static bool HasRun();
};
