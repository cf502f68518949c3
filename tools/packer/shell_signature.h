// A shell signed before packing: its signature covers the unpacked file only, so it is taken
// out rather than carried into a package it does not match.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace velumbra::packer {

// Clears the security directory of a Windows image and drops the certificate table it names
// when that table ends the image. Returns whether the image was signed.
bool RemoveCertificateTable(Bytes& image);

// The line the packer prints when it removed a signature from `utf8_path`.
std::string RemovedSignatureNote(const std::string& utf8_path);

}  // namespace velumbra::packer
