// The hosts the cloud downloads go to, and the name of the source list file.
//
// The built-in sources name their pictures by a path on one of two hosts:
// the weather-data server (sources 0 to 5) and the satellite-image archive
// (sources 6 to 9, which asks for a free account); the source list comes
// from the maker's download server. Each host setting carries its scheme.
// A stand-in server named for the run (URLAccess.h) replaces the scheme,
// host and port of every download URL, built-in or from the list.
#pragma once

#include <cstddef>

inline constexpr char kWeatherDataServer[] = "http://weather-data.kesmara.example";
inline constexpr char kSatelliteArchiveServer[] = "https://satellite-archive.kesmara.example";
inline constexpr char kDownloadServer[] = "https://download.kesmara.example";
inline constexpr char kSourceListPath[] = "/dl/kesmara-data-v3.dat";

inline constexpr char kSourceListFileName[] = "Kesmara URLs v3";

// The host name of a server setting (what follows its "scheme://").
const char* ServerHostName(const char* server);

// Puts the run's stand-in server in place of url's scheme, host and port,
// when one is set and the result fits size bytes; true when url is as it
// should be fetched.
bool RouteToStandInServer(char* url, size_t size);
