// A dialog preview rendered through the substitute host, as the dialog
// renders it, followed by the final render: the plug-in's own code in
// process, with a window whose item 18 is the preview view.
#pragma once

#include <functional>
#include <vector>

#include "core/Globals.h"
#include "host/HostImage.h"
#include "host/HostSession.h"

struct PreviewRequest {
  int32_t width = 300;
  int32_t height = 200;
  int depth = 8;
  std::function<void(TParameters&)> settings;  // applied to the factory settings
  HostOptions options;
  int renders = 1;  // previews rendered one after the other
};

struct PreviewResult {
  int16_t result = 0;
  int32_t factor = 0;          // the zoom factor of the proxy
  HostImage preview;           // the proxy output after the last preview
  HostImage window;            // the window's canvas after it (8-bit RGB)
  std::vector<DisplayCall> calls;  // display-pixels calls of the last preview
  HostImage final;             // the document after the final render
};

// Needs the toolkit running headless (ToolboxTest).
PreviewResult RenderPreview(const PreviewRequest& request);
