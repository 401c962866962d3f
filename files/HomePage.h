// The maker's home-page address, as exported pictures carry it: the JPEG
// comment marker and the IPTC source dataset. A neutral placeholder of ours.
#pragma once

inline constexpr char kHomePageURL[] = "https://kesmara.example.org";
