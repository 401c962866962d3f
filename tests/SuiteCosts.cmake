# The longest test suites, with their rough run time in seconds (sanitizer
# build). ctest starts the costliest tests first, so that with every core
# busy no long suite is left to run alone at the end. A rough order is
# enough; ctest refines it from its own timings after a first run.
set(KESMARA_SUITE_COSTS
  SettingExtremes/EveryKeyAtItsExtremes=125
  DesktopWindows=175
  DragOutScreen=100
  PortalAnswer=92
  SafeWritesProgram=77
  DesktopPortal=58
  DragInScreen=57
  PortalChooser=48
  RealFileManagers/FileManagerDragIn=37
  RealFileManagersNautilus/FileManagerDragOut=33
  RealFileManagersPcmanfmQt/FileManagerDragOut=29
  RealFileManagersDolphin/FileManagerDragOut=29
  RealFileManagersNemo/FileManagerDragOut=28
  RealFileManagersCaja/FileManagerDragOut=27
  RealFileManagersThunar/FileManagerDragOut=27
  RealFileManagersPcmanfm/FileManagerDragOut=26
  HostileInputProgram=27
  DeadDisplayDragOut=26
  QuitSignals=25
  DialogPreviewProgram=115
  CloudWindow=98
  Depths/PsdExport=98
  Depths/PsdExportFailures=82
  MemoryDotsProgram=75
  Program=75
  FileCommands=60
  UndoRun=59
  DialogScreen=56
  PresetGallery=51
  PixelSamplers=45
  LevelReduction=44
  CloudSignInProgram=42
  PreviewRender=38
  StateProgram=32
  PlanetLayers=31
  ImageFiles/ImageFilesPil=29
  ImageFiles/ImageFilesShapes=28
  ShadingThreads=26
  PlanetRender=26
  SettingsProgram=25)
