// Nib files: the toolkit's own description of a bundle's windows.
//
// A nib "NAME" of a bundle is the file Contents/Resources/NAME.nib, a JSON
// document: { "windows": { "window name": WINDOW, ... } }. A WINDOW has
// "class" (a WindowClass number), "title", "size" [w, h], optional
// "position" [x, y] (global; else centred on the screen), "resizable",
// "minimum" [w, h] (the smallest size a resize gives it),
// "default" and "cancel" (the "name" of a control, pressed by Return and
// Escape) and "controls", a list of CONTROL objects: "kind" (push, bevel,
// check, radio, radiogroup, slider, edit, static, popup, group, pane, icon,
// progress, view), "frame" [x, y, w, h] in the parent's coordinates, and
// optionally "id" (item number under signature 'MVPP', or "signature"),
// "name", "title", "text", "value", "min", "max", "command" (four characters,
// or a number N for the numeric command "   N" of item N), "menu" (pop-up
// item titles), "icon" (a bundle icon shown on a button), "iconID" (icon
// number of an icon control), "class" (a view class ID), "params"
// (initialise-event parameters: "name", "type" and "doubles", "int32s" or
// "uint16s"), "properties" ("creator", "tag", "int32"), "hidden",
// "inactive", "children", "bind" (the sides of the parent the control keeps
// its distance to when the parent is resized: a list of "left", "top",
// "right" and "bottom"; left and top when absent), on a static text
// "centred" (true: the text is centred in the frame) and, on an edit text,
// "password" (true: a password field, Controls.h). Views of a class are made through the class's
// object events when the class is registered, else as plain views.
#pragma once

#include <string>

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"

OSStatus CreateNibReferenceWithCFBundle(CFBundleRef bundle, CFStringRef nibName, IBNibRef* outNib);
// The nib NAME.nib of a bundle's Contents/Resources folder given by path
// (the host, which is not inside the bundle).
OSStatus CreateNibReferenceFromFolder(const std::string& resourcesFolder, CFStringRef nibName, IBNibRef* outNib);
// ioErr when the drawing library cannot be opened.
OSStatus CreateWindowFromNib(IBNibRef nib, CFStringRef windowName, WindowRef* outWindow);
void DisposeNibReference(IBNibRef nib);

// The "text" of a top-level control of a nib's window, found by its item
// number, read without building the window (no drawing library is needed):
// errIBWindowNotFound for a window or item the nib does not hold.
OSStatus CopyNibItemText(IBNibRef nib, CFStringRef windowName, SInt32 item, std::string* text);

// A nib from JSON text (tests, tools); errIBNibDamaged with a message when
// the text is not a nib.
OSStatus CreateNibReferenceFromText(const std::string& json, IBNibRef* outNib, std::string* error = nullptr);

// The numeric command of an item: its number right-aligned in four
// characters padded with spaces ("  17").
UInt32 NumericCommandOfItem(int item);

// The screen the toolkit places windows on.
constexpr int kToolboxScreenWidth = 1280;
constexpr int kToolboxScreenHeight = 1024;
