/* The loadable module is built from the plug-in's static libraries; CMake
   needs at least one source of its own to make the target. As the module is
   loaded it tells the platform's bundle service where it lies, so that the
   plug-in finds its bundle's resources and nib beside it. */
void CFBundleRegisterPluginModule(const void* codeInModule);

static void announceThisModule(void) __attribute__((constructor));
static void announceThisModule(void) { CFBundleRegisterPluginModule((const void*)&announceThisModule); }
