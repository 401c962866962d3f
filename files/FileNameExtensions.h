// A C file name's last extension: cut off, or taken with its dot.
//
// The extension is everything from the name's last '.' on.
#pragma once

// Cuts the name at its last '.' (which becomes the terminator). A name
// without '.' stays as it is; a name whose only dot leads becomes empty;
// nothing for a null name.
void StripAnyExtender(char* name);

// Writes the name's last extension with its dot into out, which must hold
// the name's length + 1 bytes. out becomes empty when the name is null,
// shorter than 2 characters or has no '.'; a name ending in '.' gives ".".
// Nothing for a null out.
void get_extender_with_dot(char* out, const char* name);
