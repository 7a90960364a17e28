#pragma once
// The demo world: a home of its own for the program, with FS9 in ~/.wine and FSX Steam Edition in
// the Proton prefix of a second Steam library, each holding two ZVR aircraft; a working folder with
// three livery packages in downloads; and a catalogue folder for the local web server.
#include <filesystem>
#include <optional>
#include <string>

namespace skinwell::demo {

struct WorldOptions {
    std::filesystem::path root;                        // made afresh; everything lies below it
    std::string vendorUrl;                             // scheme and host the catalogue is served under
    std::optional<std::filesystem::path> defaultThumbnail; // copied as the working folder's thumbnail.jpg
};

struct WorldLayout {
    std::filesystem::path home;     // HOME for Skinwell
    std::filesystem::path wine;     // ~/.wine, registering FS9
    std::filesystem::path proton;   // FSX Steam Edition's Proton prefix in the second Steam library
    std::filesystem::path work;     // the working folder to start Skinwell in
    std::filesystem::path www;      // the folder the web server serves; the catalogue is www/skinwell
    std::filesystem::path fs9;      // FS9's install folder inside ~/.wine
    std::filesystem::path fsx;      // FSX Steam Edition's folder in the second Steam library
};

// Where the world's parts lie below a root; nothing is written.
WorldLayout LayoutUnder(const std::filesystem::path &root);

// Removes whatever lies at the root and writes the whole world there. Throws std::runtime_error
// naming the file that could not be written.
WorldLayout BuildDemoWorld(const WorldOptions &options);

} // namespace skinwell::demo
