/* The loadable module is built from the plug-in's static libraries; CMake
   needs at least one source of its own to make the target. */
