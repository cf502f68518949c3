// Where the browsers keep their profiles: the main browser in a folder per executable name,
// the tab pages of every executable in one shared folder.
#pragma once

#include <string>
#include <string_view>

namespace velumbra {

// APPDATA + "Velumbra_Child" + PathHash(executable file name), no trailing separator.
std::string EngineFolderFor(const std::string& appdata_root, std::string_view executable_file_name);

// APPDATA + "Velumbra": the profile folder of every tab page.
std::string SharedPageFolderFor(const std::string& appdata_root);

// The file name part of a path (after the last separator of either kind).
std::string FileNameOfPath(std::string_view path);

// The engine's loader library inside the engine folder, written from the resource "WebView32".
inline constexpr std::string_view kEngineLoaderFileName = "WebView2Loader32.dll";
inline constexpr std::string_view kEngineLoaderResourceName = "WebView32";

// engine_folder + kEngineLoaderFileName: the loader the browser controls load at their first
// activation.
std::string EngineLoaderPathFor(const std::string& engine_folder);

// Creates the main browser's folder (EngineFolderFor) and writes the engine's loader library
// there when the executable carries one (never over an existing file, so a vendor's own
// loader stays). Raises a file error when the loader cannot be written.
void PrepareEngineFolder(const std::string& engine_folder);

// Creates the tab pages' shared profile folder (SharedPageFolderFor) when missing.
void PrepareSharedPageFolder(const std::string& folder);

}  // namespace velumbra
