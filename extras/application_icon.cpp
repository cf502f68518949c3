#include "extras/application_icon.h"

namespace velumbra {

Bytes ApplicationIconPng() {
  Bytes png;
  LoadResourceBytes(kApplicationIconResource, png);
  return png;
}

Bytes ApplicationIconPng(const ResourceLookup& lookup) {
  Bytes png;
  LoadResourceBytes(kApplicationIconResource, png, lookup);
  return png;
}

}  // namespace velumbra
