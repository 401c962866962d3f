// Window references of the toolbox stand-in.
//
// Only the opaque reference type exists until the dialog toolkit is built;
// code that keeps a window holds a WindowRef and compares it with null.
#pragma once

struct OpaqueWindowPtr;
using WindowRef = OpaqueWindowPtr*;
