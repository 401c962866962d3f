/*
 * Turns a JSON description of windows into live toolkit windows. A nib reference keeps the parsed
 * "windows" object and the folder its icons are read from, and nothing is built until a window is
 * asked for by name. Building then creates the window, walks its control tree parent first, and
 * ties the default and cancel buttons to controls by name. Helpers that meet bad data throw, and
 * the window-creating entry point turns those exceptions into a status code. Item text can also be
 * read straight from the JSON, without building anything.
 */
#include "platform/toolbox/Nib.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/toolbox/CairoLibrary.h"
#include "platform/toolbox/Controls.h"
#include "platform/toolbox/HIObjectClasses.h"
#include "platform/toolbox/Icons.h"
#include "platform/toolbox/WindowObjects.h"
#include "platform/toolbox/Windows.h"

using nlohmann::json;

struct OpaqueIBNibRef {
  json windows;
  std::string resourcesFolder;
};

namespace {

const std::map<std::string, ViewKind>& kindsByName() {
  static const std::map<std::string, ViewKind> kinds{
      {"push", ViewKind::pushButton},   {"bevel", ViewKind::bevelButton},   {"check", ViewKind::checkBox},
      {"radio", ViewKind::radioButton}, {"radiogroup", ViewKind::radioGroup}, {"slider", ViewKind::slider},
      {"edit", ViewKind::editText},     {"static", ViewKind::staticText},   {"popup", ViewKind::popupButton},
      {"group", ViewKind::groupBox},    {"pane", ViewKind::userPane},       {"icon", ViewKind::iconControl},
      {"progress", ViewKind::progressBar}, {"view", ViewKind::custom}};
  return kinds;
}

// The length is counted in bytes of UTF-8, so a code with an accented letter takes up more than
// one of its four places. The fifth element passed to FourCC is the terminating zero of a
// four-character literal.
OSType fourCharCode(const std::string& text) {
  if (text.size() != 4) throw std::runtime_error("four-character code expected, not '" + text + "'");
  return FourCC({text[0], text[1], text[2], text[3], 0});
}

HIRect rectOf(const json& values) {
  return HIRect{{values.at(0).get<CGFloat>(), values.at(1).get<CGFloat>()},
                {values.at(2).get<CGFloat>(), values.at(3).get<CGFloat>()}};
}

// Appends each value as its raw bytes in the machine's own byte order, with no padding between
// values: three int32s add 12 bytes, two doubles add 16.
template <typename T>
void appendValues(const json& list, std::vector<uint8_t>* bytes) {
  for (const json& value : list) {
    T v = value.get<T>();
    const auto* raw = reinterpret_cast<const uint8_t*>(&v);
    bytes->insert(bytes->end(), raw, raw + sizeof v);
  }
}

std::vector<InitParameter> paramsOf(const json& control) {
  std::vector<InitParameter> params;
  for (const json& p : control.value("params", json::array())) {
    InitParameter param{fourCharCode(p.at("name")), fourCharCode(p.at("type")), {}};
    // A parameter that holds several of these lists gets them joined in this fixed order, whatever
    // their order in the JSON.
    if (p.contains("doubles")) appendValues<double>(p["doubles"], &param.bytes);
    if (p.contains("int32s")) appendValues<int32_t>(p["int32s"], &param.bytes);
    if (p.contains("uint16s")) appendValues<uint16_t>(p["uint16s"], &param.bytes);
    params.push_back(std::move(param));
  }
  return params;
}

std::string macRomanOf(const std::string& utf8) {
  CFStringRef string = CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
  // A Mac Roman character takes one byte and a UTF-8 character at least one, so the UTF-8 length
  // plus the terminator is always enough room. A failed conversion therefore means a character
  // without a Mac Roman code, not a short buffer.
  std::vector<char> buffer(utf8.size() + 1);
  bool fits = CFStringGetCString(string, buffer.data(), CFIndex(buffer.size()), kCFStringEncodingMacRoman);
  CFRelease(string);
  if (!fits) throw std::runtime_error("text has characters Mac Roman cannot hold: " + utf8);
  return buffer.data();
}

// Carried through the recursion of buildControl. Controls at any depth enter their name here, so
// the default or cancel button may sit inside a group; when two share a name, the later one built
// is kept.
struct WindowBuild {
  WindowRef window;
  std::map<std::string, ControlRef> named;
};

void setCommand(ControlRef view, const json& command) {
  if (command.is_number_integer()) view->command = NumericCommandOfItem(command.get<int>());
  else view->command = fourCharCode(command.get<std::string>());
}

void setButtonIcon(ControlRef view, const std::string& folder, const std::string& name) {
  IconRef icon = nullptr;
  if (RegisterIconRefFromPath(FourCC("Ktbx"), FourCC("NibI"), (folder + "/" + name + ".png").c_str(), &icon) != noErr)
    return;
  // Every nib icon is registered under this same creator and type, so the registration is only a
  // way to load the file. It is dropped at once, while the reference just obtained keeps the image
  // usable until it is released below.
  UnregisterIconRef(FourCC("Ktbx"), FourCC("NibI"));
  ControlButtonContentInfo content{};
  content.contentType = kControlContentIconRef;
  content.u.iconRef = icon;
  SetControlData(view, 0, kControlBevelButtonContentTag, sizeof content, &content);
  ReleaseIconRef(icon);
}

void setProperties(ControlRef view, const json& control) {
  for (const json& p : control.value("properties", json::array())) {
    int32_t value = p.at("int32").get<int32_t>();
    SetControlProperty(view, fourCharCode(p.at("creator")), fourCharCode(p.at("tag")), sizeof value, &value);
  }
}

// The parent's sides a control keeps its distance to: "bind" lists them
// ("left", "top", "right", "bottom"); left and top when it is absent.
UInt8 bindingsOf(const json& control) {
  if (!control.contains("bind")) return kViewBindLeft | kViewBindTop;
  // A "bind" list that is present but empty yields no bindings at all, unlike an absent one, which
  // yields left and top.
  UInt8 bindings = 0;
  for (const json& side : control["bind"]) {
    const std::string& name = side.get_ref<const std::string&>();
    if (name == "left") bindings |= kViewBindLeft;
    else if (name == "top") bindings |= kViewBindTop;
    else if (name == "right") bindings |= kViewBindRight;
    else if (name == "bottom") bindings |= kViewBindBottom;
    else throw std::runtime_error("unknown side " + side.dump());
  }
  return bindings;
}

void buildControl(WindowBuild& build, ControlRef parent, const json& control, const std::string& folder) {
  auto kind = kindsByName().find(control.at("kind").get<std::string>());
  if (kind == kindsByName().end()) throw std::runtime_error("unknown control kind " + control["kind"].dump());
  ControlRef view = NewView(kind->second, build.window, parent, rectOf(control.at("frame")));
  if (control.contains("id"))
    view->id = ControlID{fourCharCode(control.value("signature", "MVPP")), control["id"].get<SInt32>()};
  if (control.contains("name")) build.named[control["name"]] = view;
  view->title = control.value("title", "");
  view->text = macRomanOf(control.value("text", ""));
  if (kind->second == ViewKind::editText && control.value("password", false)) {
    view->password = true;
    view->text.reserve(256);  // typing (at most 255 bytes) never moves the text, so no copy is left behind
  }
  view->minimum = control.value("min", 0);
  // For a pop-up button both "max" and its default are overridden two lines on by the number of
  // menu items. Other kinds default to 1, which gives check boxes and radio buttons the range 0 to
  // 1.
  view->maximum = control.value("max", kind->second == ViewKind::popupButton ? 0 : 1);
  view->menuItems = control.value("menu", std::vector<std::string>{});
  if (kind->second == ViewKind::popupButton) view->maximum = SInt32(view->menuItems.size());
  // The inner std::max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. A pop-up with three items and "value" 7 ends at 3; with "min" 5 and "max" 2 the
  // value is 5.
  view->value = std::clamp(control.value("value", view->minimum), view->minimum, std::max(view->minimum, view->maximum));
  view->iconID = SInt16(control.value("iconID", 0));
  view->bindings = bindingsOf(control);
  view->centredText = control.value("centred", false);
  view->visible = !control.value("hidden", false);
  view->active = !control.value("inactive", false);
  if (control.contains("command")) setCommand(view, control["command"]);
  if (control.contains("icon")) setButtonIcon(view, folder, control["icon"]);
  setProperties(view, control);
  for (const json& child : control.value("children", json::array())) buildControl(build, view, child, folder);
  // Runs last, so the class's object is constructed when the view already has its fields,
  // properties and children.
  if (kind->second == ViewKind::custom) ConstructViewObject(view, control.value("class", ""), paramsOf(control));
}

HIRect windowBounds(const json& description) {
  CGFloat width = description.at("size").at(0).get<CGFloat>(), height = description.at("size").at(1).get<CGFloat>();
  // Centred across, but with a third of the spare height above: a 400 by 300 window on the 1280 by
  // 1024 screen lands at x 440, y 241. Rounding keeps the origin on whole pixels.
  HIPoint origin{std::round((kToolboxScreenWidth - width) / 2), std::round((kToolboxScreenHeight - height) / 3)};
  if (description.contains("position"))
    origin = {description["position"].at(0).get<CGFloat>(), description["position"].at(1).get<CGFloat>()};
  return HIRect{origin, {width, height}};
}

WindowRef buildWindow(const std::string& name, const json& description, const std::string& folder) {
  WindowBuild build{NewToolboxWindow(name, description.value("class", kMovableModalWindowClass),
                                     windowBounds(description)),
                    {}};
  WindowRef window = build.window;
  window->resourcesFolder = folder;
  window->title = description.value("title", "");
  if (description.value("resizable", false)) window->attributes |= kWindowResizableAttribute;
  try {
    if (description.contains("minimum"))
      window->minSize = HISize{description["minimum"].at(0).get<CGFloat>(), description["minimum"].at(1).get<CGFloat>()};
    for (const json& control : description.value("controls", json::array()))
      buildControl(build, window->root, control, folder);
  } catch (...) {
    // The window already exists when a control fails to build, so it is disposed of here before
    // the exception goes on to the caller.
    DisposeWindow(window);
    throw;
  }
  if (description.contains("default")) window->defaultButton = build.named.at(description["default"]);
  if (description.contains("cancel")) window->cancelButton = build.named.at(description["cancel"]);
  return window;
}

}  // namespace

UInt32 NumericCommandOfItem(int item) {
  // Width 4 pads on the left, so item 5 becomes three spaces and "5". A nib can name the same
  // command either as the number or as those four characters.
  char text[8];
  std::snprintf(text, sizeof text, "%4d", item);
  return FourCC({text[0], text[1], text[2], text[3], 0});
}

OSStatus CreateNibReferenceFromText(const std::string& text, IBNibRef* outNib, std::string* error) {
  if (!outNib) return paramErr;
  *outNib = nullptr;
  // Parsing with exceptions turned off gives a discarded value for malformed text, which the next
  // line checks together with the shape of the document.
  json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.contains("windows") || !document["windows"].is_object()) {
    if (error) *error = "not a nib: a JSON object with \"windows\" is expected";
    return errIBNibDamaged;
  }
  *outNib = new OpaqueIBNibRef{document["windows"], ""};
  return noErr;
}

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNib) {
  if (!bundle) return paramErr;
  return CreateNibReferenceFromFolder(CFBundleResourcesPath(bundle), nibName, outNib);
}

OSStatus CreateNibReferenceFromFolder(const std::string& folder, CFStringRef nibName, IBNibRef* outNib) {
  if (!nibName || !outNib) return paramErr;
  std::ifstream file(folder + "/" + CFStringUTF8(nibName) + ".nib");
  if (!file) return errIBNibNotFound;
  std::stringstream text;
  text << file.rdbuf();
  OSStatus status = CreateNibReferenceFromText(text.str(), outNib);
  // Set only after the nib exists; buildWindow passes this folder down to the button icons.
  if (status == noErr) (*outNib)->resourcesFolder = folder;
  return status;
}

OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef windowName, WindowRef* outWindow) {
  if (!nib || !windowName || !outWindow) return paramErr;
  *outWindow = nullptr;
  const std::string& name = CFStringUTF8(windowName);
  // Checked before the indexing below, because operator[] on a non-const JSON object would insert
  // a null entry for an unknown name.
  if (!nib->windows.contains(name)) return errIBWindowNotFound;
  if (!DrawingLibraryOpened()) return ioErr;
  try {
    *outWindow = buildWindow(name, nib->windows[name], nib->resourcesFolder);
  } catch (const std::exception&) {
    // Covers JSON type and key errors as well as the runtime errors thrown by the helpers.
    // *outWindow is still null at this point.
    return errIBNibDamaged;
  }
  return noErr;
}

void DisposeNibReference(IBNibRef nib) { delete nib; }

OSStatus CopyNibItemText(IBNibRef nib, CFStringRef windowName, SInt32 item, std::string* text) {
  if (!nib || !windowName || !text) return paramErr;
  auto window = nib->windows.find(CFStringUTF8(windowName));
  if (window == nib->windows.end() || !window->is_object()) return errIBWindowNotFound;
  auto controls = window->find("controls");
  if (controls == window->end() || !controls->is_array()) return errIBNibDamaged;
  for (const json& control : *controls) {
    // A control without an "id" compares as JSON null, which equals no number, and is passed over.
    // The signature is not compared, and the first match in list order decides the result. The
    // text is handed back as the nib's UTF-8, not converted to Mac Roman as in a built view.
    if (!control.is_object() || control.value("id", json()) != json(item)) continue;
    auto found = control.find("text");
    if (found == control.end() || !found->is_string()) return errIBNibDamaged;
    *text = found->get<std::string>();
    return noErr;
  }
  return errIBWindowNotFound;
}
